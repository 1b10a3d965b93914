#include "RawFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Reading a 17 MB image in 1024-byte pieces through the default 4 KiB stdio buffer costs four
// times the read calls for nothing.
constexpr std::size_t CReadBufferSize = 64 * 1024;
} // namespace

RawFile::RawFile(const std::string &path)
{
    // Opened without waiting: opening a FIFO for reading would otherwise block until a writer
    // comes, and the file may be swapped for one between clients.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return;
    }
    std::FILE *file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        return;
    }
    std::setvbuf(file, nullptr, _IOFBF, CReadBufferSize);
    FFile = file;
}

RawFile::~RawFile()
{
    if (FFile)
        std::fclose(FFile);
}

std::size_t RawFile::read(unsigned char *buffer, std::size_t size)
{
    return std::fread(buffer, 1, size, FFile);
}

bool RawFile::failed() const
{
    return std::ferror(FFile) != 0;
}

long long RawFile::sizeBySeekingToEnd()
{
    if (fseeko(FFile, 0, SEEK_END) != 0)
        return -1;
    return static_cast<long long>(ftello(FFile));
}
