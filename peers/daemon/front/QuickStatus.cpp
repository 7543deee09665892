/*
 * Answers from the environment and a few small files, using plain POSIX calls. The home folder
 * comes from environment variables, the running daemon from the lock on its pid file, and the
 * pairing from a line of the .env file. statusText() joins the lock and the token into one text,
 * while logCommand() first asks homeProblem() whether the home can be used and then appends its
 * line. No answer is cached between calls, so each one shows the environment and files of that
 * moment.
 */
#include "QuickStatus.h"

#include "BuildInfo.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// `set` tells a variable with an empty value from one that is not set, since both return an empty
// string.
std::string environment(const char *name, bool *set)
{
    const char *value = std::getenv(name);
    *set = value != nullptr;
    return value ? std::string(value) : std::string();
}

std::string daemonFolder()
{
    return QuickStatus::home() + "/daemon";
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string &text)
{
    size_t from = 0;
    size_t to = text.size();
    while (from < to && isSpace(text[from]))
        ++from;
    while (to > from && isSpace(text[to - 1]))
        --to;
    return text.substr(from, to - from);
}

// Creates `path` and its missing parents with `mode`, then sets `mode` on it.
bool ensureFolder(const std::string &path, mode_t mode)
{
    // A folder that is already there still gets `mode`; its parents are left as they are.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return ::chmod(path.c_str(), mode) == 0;
    const size_t slash = path.find_last_of('/');
    // Missing parents are made first, by recursion and with the same mode. The test for a slash
    // past position 0 ends the recursion below the root.
    if (slash != std::string::npos && slash > 0) {
        const std::string parent = path.substr(0, slash);
        struct stat parentInfo {};
        if (::stat(parent.c_str(), &parentInfo) != 0 && !ensureFolder(parent, mode))
            return false;
    }
    // EEXIST is accepted because another process may have made the folder since the stat above.
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
        return false;
    // mkdir applies the umask; the exact mode asked for.
    ::chmod(path.c_str(), mode);
    return true;
}

// Now in UTC as ISO 8601 with milliseconds: "2026-01-31T09:15:02.123Z".
std::string utcNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Only the part below a second is kept: 1500 ms since the epoch leaves 500, printed as
    // ".500Z".
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm parts {};
    ::gmtime_r(&seconds, &parts);
    char text[40];
    const size_t n = std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &parts);
    std::snprintf(text + n, sizeof(text) - n, ".%03dZ", int(millis));
    return text;
}

} // namespace

namespace QuickStatus {

std::string home()
{
    bool set = false;
    std::string value = environment("VORLIX_HOME", &set);
    // A variable set to an empty value still wins over the next choice; homeProblem() then reports
    // the empty home.
    if (set)
        return value;
    value = environment("MOSSY_LANTERN_HOME", &set);
    if (set)
        return value;
    const std::string userHome = environment("HOME", &set);
    // HOME=/home/user and HOME=/home/user/ both give /home/user/.vorlix.
    return (userHome.empty() ? std::string("/") : userHome) + (userHome.empty() || userHome.back() != '/' ? "/" : "")
        + ".vorlix";
}

std::string homeProblem()
{
    const std::string h = home();
    if (h.empty())
        return "the home folder is empty (VORLIX_HOME or MOSSY_LANTERN_HOME is set to an empty value)";
    if (h.front() != '/')
        return "the home folder is not an absolute path: " + h;
    return {};
}

std::optional<long long> lockHolder(const std::string &path)
{
    // Without O_CREAT a missing pid file simply means no daemon, and asking leaves no file behind.
    // O_NOFOLLOW makes the open fail when the path is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    // A shared lock succeeds only when no daemon holds the exclusive one.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        return std::nullopt;
    }
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof(buffer) - 1, 0);
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    const std::string text = trimmed(std::string(buffer, size_t(n)));
    if (text.empty())
        return std::nullopt;
    char *end = nullptr;
    // The whole text must be one positive number: "4242\n" was trimmed and gives 4242, while "42x"
    // gives none. errno is cleared first because strtoll sets it on overflow but does not reset it
    // on success.
    errno = 0;
    const long long pid = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

std::optional<std::string> storedDaemonToken()
{
    const std::string path = daemonFolder() + "/.env";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // The file holds a few short lines; more than this is not a pairing.
    std::string text;
    char buffer[4096];
    // A read of 0 is the end of the file. An interrupted read is tried again; another error ends
    // the loop, and what was read until then is still searched.
    for (ssize_t n; text.size() < 1024 * 1024 && (n = ::read(fd, buffer, sizeof(buffer))) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    static const std::string key = "DAEMON_TOKEN=";
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        // After a last line without a newline this is one past the text's size, which ends the
        // loop.
        start = end + 1;
        // The first line with the key decides, even when its value is empty: "DAEMON_TOKEN= abc"
        // gives "abc" and "DAEMON_TOKEN=" gives none.
        if (line.compare(0, key.size(), key) == 0) {
            const std::string value = trimmed(line.substr(key.size()));
            return value.empty() ? std::nullopt : std::optional<std::string>(value);
        }
    }
    return std::nullopt;
}

std::string statusText()
{
    // The lock decides, not the file's presence, so a pid file left by a daemon that has ended
    // counts as not running.
    const std::optional<long long> pid = lockHolder(daemonFolder() + "/daemon.pid");
    std::string text;
    text += std::string("launchd loaded : ") + (pid ? "yes" : "no") + "\n";
    text += "pid : " + (pid ? std::to_string(*pid) : std::string()) + "\n";
    text += std::string("paired : ") + (storedDaemonToken() ? "yes" : "no") + "\n";
    text += std::string("version : ") + VORLIX_VERSION + "\n";
    text += "ios connected : no\n";
    return text;
}

std::string versionText()
{
    return std::string("vorlix ") + VORLIX_VERSION + "\ncommits: " + VORLIX_BUILD_COMMITS + "\nsha: " + VORLIX_BUILD_SHA
        + "\nbuilt: " + VORLIX_BUILD_TIME + "\n";
}

void logCommand(const std::vector<std::string> &arguments)
{
    if (!homeProblem().empty() || arguments.empty())
        return;
    std::string words;
    int count = 0;
    for (const std::string &argument : arguments) {
        // "daemon status" is logged whole, "activity --x 5" as "activity", and a leading option
        // such as "--version" on its own.
        const bool option = !argument.empty() && argument.front() == '-';
        if (option && count > 0)
            break;
        words += (count > 0 ? " " : "") + argument;
        ++count;
        if (option || count == 2)
            break;
    }
    const std::string folder = daemonFolder();
    if (!ensureFolder(folder, 0700))
        return;
    const std::string line = utcNow() + " pid " + std::to_string(::getpid()) + ' ' + words + '\n';
    const int fd = ::open((folder + "/tool.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One write in append mode puts the line at the end of the file even when several runs log at
    // once. Its result is ignored, so a failed log line does not stop the command.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

} // namespace QuickStatus
