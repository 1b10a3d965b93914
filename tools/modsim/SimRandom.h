#pragma once
// A small, fully specified random generator (SplitMix64), so that one seed gives the same faults
// with any compiler and standard library.

#include <QtGlobal>

class SimRandom
{
public:
    // stream separates generators of one seed (one per module).
    SimRandom(quint64 seed, quint64 stream) : FState(seed)
    {
        FState ^= mix(stream + 0x632BE59BD9B4E019ULL);
    }

    quint64 next()
    {
        FState += 0x9E3779B97F4A7C15ULL;
        return mix(FState);
    }
    // Uniform in [0, 1).
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Uniform in [lo, hi]; the tiny modulo bias does not matter for faults.
    int between(int lo, int hi) { return lo + int(next() % quint64(qint64(hi) - lo + 1)); }

private:
    static quint64 mix(quint64 z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    quint64 FState;
};
