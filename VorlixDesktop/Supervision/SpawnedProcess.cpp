/*
 * Starts a child with posix_spawn and follows it by polling waitpid without blocking. The result
 * of the first successful reap is kept in the handle, so later queries never wait on that pid
 * again. The destructor passes a child that still runs to a detached thread.
 */
#include "SpawnedProcess.h"

#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

std::shared_ptr<SpawnedProcess> SpawnedProcess::start(const QString &program, const QStringList &arguments,
                                                      const QStringList &environment,
                                                      std::chrono::milliseconds timeLimit)
{
    // The argv and envp pointers point into these byte arrays, so the arrays are filled first and
    // must live until posix_spawn returns.
    std::vector<QByteArray> argStorage;
    argStorage.push_back(QFile::encodeName(program));
    for (const QString &a : arguments)
        argStorage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : argStorage)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> envStorage;
    std::vector<char *> envp;
    for (const QString &e : environment)
        envStorage.push_back(e.toLocal8Bit());
    for (QByteArray &e : envStorage)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // No PATH search takes place, so the program must be given as a path. Errors come back as the
    // return value, not in errno.
    const int rc = ::posix_spawn(&pid, argStorage.front().constData(), &actions, nullptr, argv.data(),
                                 environment.isEmpty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return nullptr;
    // Only the destructor uses this deadline; a child may outlive it while its handle is held.
    return std::shared_ptr<SpawnedProcess>(new SpawnedProcess(pid, std::chrono::steady_clock::now() + timeLimit));
}

SpawnedProcess::~SpawnedProcess()
{
    if (reap(false))
        return;
    const pid_t pid = m_pid;
    const auto deadline = m_deadline;
    // The child stays unreaped until this thread reaps it, so its pid cannot be reused before the kill.
    std::thread([pid, deadline] {
        int status = 0;
        for (;;) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid || (r < 0 && errno != EINTR))
                return;
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool SpawnedProcess::reap(bool block)
{
    if (m_finished)
        return true;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    // A failed waitpid also counts as finished, or callers would wait forever; the exit code then
    // stays -1, as after a signal.
    m_finished = true;
    if (r == m_pid && WIFEXITED(status))
        m_exitCode = WEXITSTATUS(status);
    return true;
}

bool SpawnedProcess::isRunning() { return !reap(false); }

bool SpawnedProcess::waitForFinished(int timeoutMs)
{
    // Looks before it sleeps, so a timeout of 0 is a single check; 50 gives looks at 0, 20, 40 and
    // 60 ms.
    for (int waited = 0;; waited += 20) {
        if (reap(false))
            return true;
        if (waited >= timeoutMs)
            return false;
        QThread::msleep(20);
    }
}
