#pragma once
// What every fuzz target does with its input: the bytes as UTF-8 (invalid sequences become
// replacement characters) and as Latin-1 (every byte one character, NUL bytes included), the
// two ways text reaches the parsers from a socket or a serial line.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

inline QString FuzzUtf8(const uint8_t *AData, size_t ASize)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(AData), static_cast<qsizetype>(ASize));
}

inline QString FuzzLatin1(const uint8_t *AData, size_t ASize)
{
    return QString::fromLatin1(reinterpret_cast<const char *>(AData),
                               static_cast<qsizetype>(ASize));
}

// A broken invariant is a finding: stop so that libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
