#pragma once
// The sum a module checks the received image against: every byte taken as 0..255, added into an
// unsigned 32-bit accumulator that wraps.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

std::uint32_t addToChecksum(std::uint32_t sum, const unsigned char *bytes, std::size_t count);

// Reads the file in blocks of 512 bytes to its end. Nothing when the file cannot be opened or a
// read fails part way (a partial sum would make every module reject a good image).
std::optional<std::uint32_t> computeChecksum(const std::string &path);
