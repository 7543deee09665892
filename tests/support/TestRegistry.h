#pragma once

#include <functional>

// The test classes linked into one test program, by name. The program's main
// runs the one named by its first argument.
class TestRegistry {
public:
    using Runner = std::function<int(int argc, char **argv)>;

    // Records a runner; called from static initialisers, so it returns a value.
    static bool add(const char *name, Runner runner);

    // Runs the test named by argv[1] with the remaining arguments, under a
    // reaper that ends what the test starts with it (ProcessTreeReaper);
    // lists the names when there is none or it is unknown.
    static int runFromCommandLine(int argc, char **argv);
};
