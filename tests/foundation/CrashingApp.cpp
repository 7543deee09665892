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

// Each frame holds a large buffer indexed by the depth, so the compiler keeps
// all of it and the thread's stack runs out within a few hundred calls: long
// before ThreadSanitizer's own call stack (64K entries) would, which it does
// not guard and which would crash inside the sanitizer instead.
__attribute__((noinline)) int recurse(int depth)
{
    volatile char pad[16384];
    pad[unsigned(depth) % sizeof pad] = char(depth);
    return recurse(depth + 1) + pad[unsigned(depth) % sizeof pad];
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
