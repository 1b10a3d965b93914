// Linked into every test executable. Qt's test runner ends a watchdog thread just before main
// returns; that thread may still be running its thread-local destructors when the process
// exits, and the leak checker (which runs after this file's static destructor) would then
// report the thread's data as leaked. Waiting, briefly and boundedly, for such threads to be
// gone makes the sanitizer runs deterministic without hiding any leak.

#include <dirent.h>
#include <unistd.h>

namespace {

int ThreadCount()
{
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return 1;
    int count = 0;
    while (const dirent *entry = readdir(tasks))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(tasks);
    return count;
}

struct TThreadsSettle
{
    TThreadsSettle() = default;
    TThreadsSettle(const TThreadsSettle &) = delete;
    TThreadsSettle &operator=(const TThreadsSettle &) = delete;
    ~TThreadsSettle()
    {
        // At most 0.5 s: threads that live on (a pool's idle threads) are scanned normally.
        for (int i = 0; i < 500 && ThreadCount() > 1; ++i)
            usleep(1000);
    }
};

const TThreadsSettle GSettle;

} // namespace
