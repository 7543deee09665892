/*
 * Hands the process's arguments to runApp, whose result becomes the exit code.
 */
#include "AppRun.h"

int main(int argc, char **argv)
{
    return runApp(argc, argv);
}
