/*
 * Forks a helper that sleeps until its parent dies and then runs the prepared commands one after
 * another. The kernel's parent-death signal wakes it, which works even after a SIGKILL, when no
 * destructor runs. Destroying the object kills the helper while it still waits, so nothing is run.
 */
#include "TestReaper.h"

#include <QFile>

#include <csignal>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

TestReaper::TestReaper(const QList<QStringList> &commands)
{
    // Everything the helper needs is prepared before the fork: after it only
    // async-signal-safe calls are made.
    std::vector<std::vector<std::string>> storage;
    for (const QStringList &command : commands) {
        std::vector<std::string> words;
        for (const QString &word : command)
            words.push_back(QFile::encodeName(word).toStdString());
        storage.push_back(std::move(words));
    }
    std::vector<std::vector<char *>> argvs;
    // These pointers lead into the strings in storage, which must stay unchanged until the helper
    // has used them.
    for (auto &words : storage) {
        std::vector<char *> argv;
        for (auto &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        argvs.push_back(std::move(argv));
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    const pid_t parent = ::getpid();

    // The death signal follows the thread that forks, so that thread should live as long as the
    // test.
    const pid_t pid = ::fork();
    if (pid != 0) {
        m_pid = pid;
        return;
    }
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died before prctl() took effect sends no signal; the changed parent pid then
    // skips the wait and the commands run at once.
    if (::getppid() == parent) {
        int sig = 0;
        if (::sigwait(&set, &sig) != 0 || sig != SIGTERM)
            ::_exit(0);
    }
    for (auto &argv : argvs) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (child > 0) {
            int status = 0;
            ::waitpid(child, &status, 0);
        }
    }
    ::_exit(0);
}

TestReaper::~TestReaper()
{
    if (m_pid <= 0)
        return;
    // Disarmed: the helper ends without running anything.
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
}
