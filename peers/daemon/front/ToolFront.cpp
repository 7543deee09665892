// The `vorlix` executable: answers `daemon status` and `--version` itself,
// linking no Qt, and runs every other command line in the tool library
// (libvorlix-tool.so: the daemon and the rest of the tool), loaded only then.
// The library is looked for beside the executable, in the library folder of
// its install, where an install of this build puts it (for a copy of the
// tool in the home folder), then where the build that made it put it, so a
// copy of the tool in a test's home keeps working.

#include "QuickStatus.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kCannotRun = 70;
constexpr char kLibraryName[] = "libvorlix-tool.so";

void print(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string ownFolder()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return {};
    const std::string self(path, size_t(n));
    const size_t slash = self.find_last_of('/');
    return slash == std::string::npos ? std::string() : self.substr(0, slash);
}

std::string toolLibrary()
{
    std::vector<std::string> candidates;
    const std::string folder = ownFolder();
    if (!folder.empty()) {
        candidates.push_back(folder + '/' + kLibraryName);
        // An installed tool: <prefix>/bin/vorlix beside <prefix>/<libdir>/vorlix/.
        candidates.push_back(folder + "/../" VORLIX_TOOL_LIBRARY_FOLDER "/" + kLibraryName);
    }
    candidates.emplace_back(VORLIX_TOOL_INSTALLED_LIBRARY);
    for (const std::string &candidate : candidates) {
        if (::access(candidate.c_str(), R_OK) == 0)
            return candidate;
    }
    return VORLIX_TOOL_LIBRARY;
}

int runToolLibrary(int argc, char **argv)
{
    const std::string path = toolLibrary();
    void *library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "vorlix: cannot load %s: %s\n", path.c_str(), ::dlerror());
        return kCannotRun;
    }
    using Main = int (*)(int, char **);
    const auto run = reinterpret_cast<Main>(::dlsym(library, "vorlix_tool_main"));
    if (!run) {
        std::fprintf(stderr, "vorlix: %s has no tool entry\n", path.c_str());
        return kCannotRun;
    }
    return run(argc, argv);
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    QuickStatus::logCommand(arguments);
    if (arguments == std::vector<std::string>{"daemon", "status"}) {
        print(QuickStatus::statusText());
        return 0;
    }
    if (arguments == std::vector<std::string>{"--version"}) {
        print(QuickStatus::versionText());
        return 0;
    }
    return runToolLibrary(argc, argv);
}
