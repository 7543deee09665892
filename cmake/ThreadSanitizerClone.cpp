// Built into every program of a ThreadSanitizer build (VORLIX_SANITIZE=thread).
//
// Qt starts child processes (QProcess) with clone(CLONE_VM | CLONE_VFORK);
// clang's ThreadSanitizer intercepts clone and, in a program that has
// threads, stops on that call with "CHECK failed: tsan_rtl.cpp ... !thr->slot".
// The sanitizer's clone is a weak symbol: this definition takes its place and
// hands the call straight to the C library. The child runs Qt's own
// (uninstrumented) start code and then executes the new program.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const Clone next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    va_list rest;
    va_start(rest, arg);
    pid_t *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
