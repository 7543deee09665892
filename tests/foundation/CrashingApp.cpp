// A stand-in for the app that dies of a fatal signal: arms the crash report
// writer, says "ready" and crashes as the argument says ("segv": a write
// through a null pointer, "abort", "overflow": endless recursion). Built under
// the app's own file name, so the app's crash check takes its reports.
#include "Foundation/FatalSignalRecorder.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile int *volatile g_nowhere = nullptr;

__attribute__((noinline)) int recurse(int depth)
{
    volatile char pad[512];
    pad[0] = char(depth);
    return recurse(depth + 1) + pad[0];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FatalSignalRecorder::install();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    const char *mode = argc > 1 ? argv[1] : "segv";
    if (std::strcmp(mode, "abort") == 0)
        std::abort();
    if (std::strcmp(mode, "overflow") == 0)
        return recurse(0);
    *g_nowhere = 1;
    return 0;
}
