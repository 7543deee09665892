/*
 * Hands the command line to the registry and returns its status.
 */
#include "TestRegistry.h"

int main(int argc, char **argv)
{
    return TestRegistry::runFromCommandLine(argc, argv);
}
