# Writes the source file that tells the app its revision and build time:
#   cmake -DSOURCE_DIR=<checkout> -DOUTPUT=<file.cpp> [-DGIT=<git>] -P VorlixBuildStamp.cmake
# Run by the build (not by configuration) whenever the app's sources or the
# checked-out revision change, so the facts are those of the binary built.
set(sha "")
if(GIT)
  execute_process(COMMAND "${GIT}" rev-parse --short=12 HEAD
    WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE sha
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
string(TIMESTAMP time "%Y-%m-%dT%H:%M:%SZ" UTC)
file(WRITE "${OUTPUT}" "// Generated when the app is built.
#include <Foundation/AppVersionInfo.h>

namespace {
const bool vorlixBuildStampSet = (AppVersionInfo::setBuildStamp(\"${sha}\", \"${time}\"), true);
}
")
