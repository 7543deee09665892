// process-tree-reaper COMMAND [ARGUMENTS...]: runs the command, and ends
// what it leaves behind when it ends or when the reaper's parent goes (for
// scripts that start programs such as xvfb-run).
#include "ProcessTreeReaper.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s COMMAND [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    ProcessTreeReaper::run(argv + 1);
}
