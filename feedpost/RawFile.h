#pragma once
// The served file, opened for reading as raw bytes. Only a regular file counts as openable: a
// directory opens fine on this platform but reads as nothing, and a device or pipe has no size.

#include <cstddef>
#include <cstdio>
#include <string>

class RawFile
{
public:
    explicit RawFile(const std::string &path);
    ~RawFile();
    RawFile(const RawFile &) = delete;
    RawFile &operator=(const RawFile &) = delete;

    bool isOpen() const { return FFile != nullptr; }
    // Up to `size` bytes; 0 at the end of the file or on a read error (see failed()).
    std::size_t read(unsigned char *buffer, std::size_t size);
    bool failed() const;
    // Seeks to the end and reports the position; -1 when that fails.
    long long sizeBySeekingToEnd();

private:
    std::FILE *FFile = nullptr;
};
