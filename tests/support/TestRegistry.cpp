/*
 * Keeps the runners in a map sorted by name and runs the one the command line names. Static
 * initialisers fill the map through add; runFromCommandLine then looks up the name, sets the
 * reaper and calls the runner.
 */
#include "TestRegistry.h"

#include "ProcessTreeReaper.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
std::map<std::string, TestRegistry::Runner> &registry()
{
    // Built on first use, so it exists whichever source file's initialiser calls add first.
    static std::map<std::string, TestRegistry::Runner> tests;
    return tests;
}
} // namespace

bool TestRegistry::add(const char *name, Runner runner)
{
    registry()[name] = std::move(runner);
    return true;
}

int TestRegistry::runFromCommandLine(int argc, char **argv)
{
    const auto &tests = registry();
    const auto found = argc >= 2 ? tests.find(argv[1]) : tests.end();
    if (found == tests.end()) {
        if (argc >= 2 && std::strcmp(argv[1], "--list") != 0)
            std::fprintf(stderr, "%s: no test named %s\n", argv[0], argv[1]);
        std::fprintf(argc >= 2 && std::strcmp(argv[1], "--list") == 0 ? stdout : stderr,
                     "usage: %s <test> [test arguments]; tests:\n", argv[0]);
        for (const auto &entry : tests)
            std::printf("%s\n", entry.first.c_str());
        // Asking for the list succeeds; a missing or unknown name gives 2.
        return argc >= 2 && std::strcmp(argv[1], "--list") == 0 ? 0 : 2;
    }
    // Whatever the test starts ends with it.
    ProcessTreeReaper::guardThisProcess();
    // The test sees the program name followed by its own arguments.
    std::vector<char *> args;
    // "prog Foo -v" reaches the runner as "prog -v", with argc 2 and the closing null.
    args.push_back(argv[0]);
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    return found->second(argc - 1, args.data());
}
