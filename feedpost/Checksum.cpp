/*
 * Sums a file's bytes block by block, passing the running sum through addToChecksum, so the block
 * size does not affect the result.
 */
#include "Checksum.h"

#include "RawFile.h"

std::uint32_t addToChecksum(std::uint32_t sum, const unsigned char *bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        sum += bytes[i]; // unsigned arithmetic: wraps modulo 2^32 as the module expects
    return sum;
}

std::optional<std::uint32_t> computeChecksum(const std::string &path)
{
    RawFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    std::uint32_t sum = 0;
    unsigned char block[512];
    std::size_t count;
    while ((count = file.read(block, sizeof block)) > 0)
        sum = addToChecksum(sum, block, count);
    // The loop ends at a read of 0 bytes; failed() tells a read error from the file's end.
    if (file.failed())
        return std::nullopt;
    return sum;
}
