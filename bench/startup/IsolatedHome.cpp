/*
 * Builds a throwaway folder tree under /tmp and an environment map that points into it, then
 * starts processes with that map. The constructor fills the map once; startDaemon copies it for
 * each daemon and tmux flattens it on each call, so an edit made through environment() affects
 * later starts only. The destructor ends the tmux server before it deletes the tree, because the
 * server's socket lives inside.
 */
#include "IsolatedHome.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void makePrivateFolder(const fs::path &folder)
{
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
}

} // namespace

IsolatedHome::IsolatedHome(const std::string &name)
{
    std::string pattern = "/tmp/vorlix-bench-" + name + "-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string. On failure
    // m_root and the map both stay empty; check valid() first, as vorlixHome() would throw.
    if (const char *made = ::mkdtemp(pattern.data()))
        m_root = made;
    else
        return;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        // Splits at the first '=', so "A=b=c" becomes A with value "b=c".
        if (equals != std::string::npos)
            m_environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    const fs::path home = m_root / "home";
    for (const fs::path &folder : {home, home / ".config", home / ".local/share", home / ".local/state",
                                   home / ".cache", m_root / "runtime", m_root / "state"})
        makePrivateFolder(folder);
    // Set after the caller's variables are copied in, so these values replace inherited ones.
    m_environment["HOME"] = home;
    m_environment["XDG_CONFIG_HOME"] = home / ".config";
    m_environment["XDG_DATA_HOME"] = home / ".local/share";
    m_environment["XDG_STATE_HOME"] = home / ".local/state";
    m_environment["XDG_CACHE_HOME"] = home / ".cache";
    m_environment["XDG_RUNTIME_DIR"] = m_root / "runtime";
    m_environment["VORLIX_HOME"] = home / ".vorlix";
    m_environment["VORLIX_DESKTOP_ISOLATED"] = "1";
    m_environment["VORLIX_DESKTOP_STATE_DIR"] = m_root / "state";
    // Chromium's sandbox refuses to run as root.
    if (::getuid() == 0)
        m_environment["QTWEBENGINE_DISABLE_SANDBOX"] = "1";
    for (const char *variable : {"VORLIX_DESKTOP_BUILD_SMOKE", "DAEMON_TOKEN", "CONTROL_TOKEN", "TMUX", "TMUX_PANE"})
        m_environment.erase(variable);
}

IsolatedHome::~IsolatedHome()
{
    if (m_root.empty())
        return;
    if (fs::exists(vorlixHome() + "/daemon/tmux.sock"))
        tmux({"kill-server"});
    // The error_code overload keeps a failed delete from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

std::unique_ptr<WatchedProcess> IsolatedHome::startDaemon(const std::string &tool, bool logRequests)
{
    const fs::path home = vorlixHome();
    fs::create_directories(home / "bin");
    ::chmod(home.c_str(), 0700);
    fs::copy_file(tool, home / "bin/vorlix", fs::copy_options::overwrite_existing);
    // A copy, so request logging does not leak into later processes.
    WatchedProcess::Environment environment = m_environment;
    if (logRequests)
        environment["VORLIX_DAEMON_LOG_REQUESTS"] = "1";
    auto daemon = std::make_unique<WatchedProcess>((home / "bin/vorlix").string(),
                                                   std::vector<std::string>{"daemon", "run"}, environment);
    for (int i = 0; i < 100 && !fs::exists(home / "daemon/control.sock"); ++i)
        std::this_thread::sleep_for(100ms);
    if (!fs::exists(home / "daemon/control.sock"))
        return nullptr;
    return daemon;
}

bool IsolatedHome::tmux(const std::vector<std::string> &arguments)
{
    std::vector<std::string> storage{"timeout", "10", "tmux", "-S", vorlixHome() + "/daemon/tmux.sock"};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    // These pointers refer into storage, which must not change until the spawn is done.
    std::vector<char *> argv;
    for (std::string &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStorage;
    for (const auto &[key, value] : m_environment)
        envStorage.push_back(key + "=" + value);
    std::vector<char *> envp;
    for (std::string &entry : envStorage)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "timeout", nullptr, nullptr, argv.data(), envp.data()) != 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // When timeout cuts tmux off it exits with 124, which counts as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
