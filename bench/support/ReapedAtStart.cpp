// Linked into every benchmark program: before its main runs, the program
// puts itself under a reaper, so what it starts ends with it, however it ends.
#include <support/ProcessTreeReaper.h>

namespace {

[[maybe_unused]] const bool reaped = [] {
    ProcessTreeReaper::guardThisProcess();
    return true;
}();

} // namespace
