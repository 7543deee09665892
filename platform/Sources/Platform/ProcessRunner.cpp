/*
 * Runs child processes with posix_spawn() and reports how they ended. start() moves a request to a
 * pool thread, where run() builds a ChildRun that spawns the child, polls its pipes and exit,
 * enforces the limits and reaps it. The first limit hit sets m_ended and fixes the outcome; the
 * later steps look at that flag. Runs of one runner share the closing flag, which closeRuns() sets
 * before it waits for the pool. FakeProcessRunner answers from a handler instead of a child.
 */
#include "ProcessRunner.h"

#include "WorkAside.h"

#include <QFile>
#include <QMutex>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Sizes the stack buffers for pipe reads; 64 KiB is the usual capacity of a Linux pipe, so one
// read can empty a full one.
constexpr qsizetype kReadChunk = 64 * 1024;
// The longest a poll sleeps between looks at a stop request.
constexpr milliseconds kPollSlice{50};
// Without a pidfd an exit is only seen by looking: look often.
constexpr milliseconds kExitLookSlice{10};

// An owned file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Closes the descriptor held so far, then takes over the new one, which must not be the same
    // descriptor.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Gives up ownership without closing, so that a local Fd in spawn() can pass its pipe end to a
    // member.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

bool makePipe(Fd &readEnd, Fd &writeEnd)
{
    int fds[2];
    // O_CLOEXEC keeps these ends out of children that other threads spawn at the same moment; a
    // write end held there would delay the end of file here until that child ended.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return true;
}

// O_NONBLOCK belongs to the open file description. The two ends of a pipe have separate ones, so
// setting it on the parent's end leaves the child's end blocking.
void setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// A pidfd becomes readable when its process exits, which lets poll() wake on it. On failure the
// result is -1, which Fd treats as closed, and the waits fall back to short slices.
int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    errno = ENOSYS;
    return -1;
#endif
}

// Writing to a pipe whose reader left must fail with EPIPE, not end this
// process: SIGPIPE is ignored once, as Qt's own process code does. Children
// get the default back (POSIX_SPAWN_SETSIGDEF).
void ignoreSigpipeOnce()
{
    // The static's initialiser runs once even when several pool threads arrive together. A handler
    // already installed for SIGPIPE is left in place.
    static const bool done = [] {
        struct sigaction current {};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGPIPE, &ignore, nullptr);
        }
        return true;
    }();
    Q_UNUSED(done);
}

// The program as the child's exec gets it: a bare name is looked up on this
// process's PATH, as QProcess does.
QByteArray resolvedProgram(const QString &program)
{
    // The lookup happens here because posix_spawn() doesn't search PATH; a name with a slash is
    // already a path and skips it.
    if (!program.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(program);
        if (!found.isEmpty())
            return QFile::encodeName(found);
    }
    return QFile::encodeName(program);
}

// A request's program, arguments and environment as exec takes them.
class ExecArguments {
public:
    // The pointer arrays point into the byte arrays held beside them, so each list of bytes is
    // filled completely before pointers are taken, and the object can't be copied. It has to
    // outlive the spawn call.
    explicit ExecArguments(const ProcessRequest &request) : m_program(resolvedProgram(request.program))
    {
        m_argumentBytes.push_back(m_program);
        for (const QString &argument : request.arguments)
            m_argumentBytes.push_back(argument.toLocal8Bit());
        for (QByteArray &bytes : m_argumentBytes)
            m_argv.push_back(bytes.data());
        // exec finds the end of the array by this null pointer.
        m_argv.push_back(nullptr);
        // A list that is given replaces the environment as a whole. Even if its entries are all
        // dropped below, m_envp gets its terminator and so still counts as given.
        if (request.environment.isEmpty())
            return;
        for (const QString &entry : request.environment) {
            // An entry needs a name before the "=": "A=1" has it at index 1 and passes, while "=1"
            // (index 0) and "A" (index -1) are dropped.
            if (entry.indexOf(QLatin1Char('=')) > 0)
                m_environmentBytes.push_back(entry.toLocal8Bit());
        }
        for (QByteArray &bytes : m_environmentBytes)
            m_envp.push_back(bytes.data());
        m_envp.push_back(nullptr);
    }
    ExecArguments(const ExecArguments &) = delete;
    ExecArguments &operator=(const ExecArguments &) = delete;

    const char *program() const { return m_program.constData(); }
    char *const *argv() const { return m_argv.data(); }
    // Empty in the request: this process's own.
    char *const *environment() const { return m_envp.empty() ? environ : m_envp.data(); }

private:
    QByteArray m_program;
    std::vector<QByteArray> m_argumentBytes;
    std::vector<char *> m_argv;
    std::vector<QByteArray> m_environmentBytes;
    std::vector<char *> m_envp;
};

// The spawn settings every child gets: the signals' defaults and an empty
// mask (this process's own are not the child's), nothing else of this
// process's open files, and `flags` (a group or a session of its own).
class SpawnSettings {
public:
    SpawnSettings(const ProcessRequest &request, short flags)
    {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawnattr_init(&m_attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&m_attributes, &all);
        // Without these two flags the mask and the default set above would have no effect, and the
        // ignored SIGPIPE would carry over into the child, since exec keeps ignored signals
        // ignored.
        posix_spawnattr_setflags(&m_attributes, short(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
        m_folder = QFile::encodeName(request.workingDirectory);
    }
    ~SpawnSettings()
    {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSettings(const SpawnSettings &) = delete;
    SpawnSettings &operator=(const SpawnSettings &) = delete;

    posix_spawn_file_actions_t *actions() { return &m_actions; }
    posix_spawnattr_t *attributes() { return &m_attributes; }

    // Returns the error number, zero when the child started.
    int spawn(pid_t *pid, const ExecArguments &exec)
    {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        // File actions run in the order they were added, so this one has to follow the caller's
        // dup2 and open actions; earlier, it would close the pipe ends before they were
        // duplicated. As it adds to the actions, spawn() is meant for one call per object.
        posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1);
#endif
        // The change of folder happens in the child alone; an empty folder leaves it in this
        // process's current one.
        if (!m_folder.isEmpty())
            posix_spawn_file_actions_addchdir_np(&m_actions, m_folder.constData());
        return ::posix_spawn(pid, exec.program(), &m_actions, &m_attributes, exec.argv(), exec.environment());
    }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
    QByteArray m_folder;
};

QString startErrorText(const QString &program, int error)
{
    return QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(std::strerror(error)));
}

// Picks a larger unit only when it divides evenly, so a limit isn't shown rounded: 1048576 gives
// "1 MiB", 2048 gives "2 KiB" and 1536 gives "1536 bytes".
QString sizeText(qsizetype bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// One child from its start to its reaping.
class ChildRun {
public:
    ChildRun(const ProcessRequest &request, const std::atomic_bool &closing) : m_request(request), m_closing(closing) {}

    // Loops until the child exits or a limit ends the run, then cleans up in a fixed order: kill,
    // last line, reaping. Call it once, as it moves the result out.
    ProcessResult run()
    {
        if (!spawn())
            return std::move(m_result);
        const Clock::time_point started = Clock::now();
        m_deadline = started + m_request.timeout;
        // The silence clock starts here, so a child that prints nothing at all is measured from
        // its start.
        m_lastOutput = started;
        while (!m_ended) {
            // The exit is looked at before the limits, so a child that finished just as its time
            // ran out counts as exited.
            if (childHasExited()) {
                // Output written just before the exit may still sit in the pipes. Waiting for end
                // of file instead could hang, because a process the child started may hold the
                // write ends open.
                drainAvailable();
                break;
            }
            if (!m_out.isOpen() && !m_err.isOpen() && !m_pidFd.isOpen()) {
                // Both pipes closed and no pidfd: wait for the exit in slices.
                if (!checkLimits())
                    break;
                sleepFor(kExitLookSlice);
                continue;
            }
            if (!checkLimits())
                break;
            pollOnce();
        }
        // A cap hit while draining also leads here, with the child already gone; endChild() then
        // only clears its group.
        if (m_ended)
            endChild();
        finishStream();
        // Has to follow endChild(), whose kill() relies on the pid not having been given to
        // another process.
        reap();
        return std::move(m_result);
    }

private:
    bool spawn()
    {
        ignoreSigpipeOnce();
        Fd outRead, outWrite, errRead, errWrite, inRead, inWrite;
        // Pipes that aren't needed stay closed, and the isOpen() checks later skip them. The ends
        // are locals, so an early return closes whatever was opened.
        if (!makePipe(outRead, outWrite) || (!m_request.mergeErrorIntoOutput && !makePipe(errRead, errWrite))
            || (!m_request.standardInput.isEmpty() && !makePipe(inRead, inWrite))) {
            failToStart(errno);
            return false;
        }

        // A group of its own, so ending the child ends what it started too.
        SpawnSettings settings(m_request, POSIX_SPAWN_SETPGROUP);
        // Group 0 makes the child's own pid the group number, which is why endChild() can signal
        // -m_pid.
        posix_spawnattr_setpgroup(settings.attributes(), 0);
        // With no input to send, /dev/null gives the child an end of file at once instead of this
        // process's own standard input.
        if (inRead.isOpen())
            posix_spawn_file_actions_adddup2(settings.actions(), inRead.get(), STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen(settings.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // The copies dup2 makes lack close-on-exec, unlike the ends they come from, so they
        // survive the exec.
        posix_spawn_file_actions_adddup2(settings.actions(), outWrite.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(settings.actions(),
                                         m_request.mergeErrorIntoOutput ? outWrite.get() : errWrite.get(), STDERR_FILENO);
        const ExecArguments exec(m_request);
        pid_t pid = -1;
        if (const int error = settings.spawn(&pid, exec); error != 0) {
            failToStart(error);
            return false;
        }
        m_pid = pid;
        m_pidFd.reset(openPidFd(pid));
        // The parent keeps only its own ends.
        outWrite.reset();
        // A write end left open here would keep read() from reporting end of file, and a read end
        // left open would keep writes from failing with EPIPE after the child closed its input.
        errWrite.reset();
        inRead.reset();
        m_out.reset(outRead.release());
        m_err.reset(errRead.release());
        setNonBlocking(m_out.get());
        if (m_err.isOpen())
            setNonBlocking(m_err.get());
        // A full input pipe must not block this thread, which also has to empty the output pipes:
        // the child may be stuck writing there and so not reading.
        if (inWrite.isOpen()) {
            m_in.reset(inWrite.release());
            setNonBlocking(m_in.get());
        }
        return true;
    }

    void failToStart(int error)
    {
        m_result.outcome = ProcessResult::Outcome::FailedToStart;
        m_result.errorText = startErrorText(m_request.program, error);
    }

    // Looks, without reaping: a child that exited stays a zombie (its
    // process group stays reserved) until reap().
    bool childHasExited()
    {
        if (m_exited)
            return true;
        siginfo_t info{};
        const int rc = ::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
        // With WNOHANG, waitid() also returns 0 while the child still runs; si_pid, zeroed above,
        // tells the two apart.
        if (rc == 0 && info.si_pid == m_pid)
            m_exited = true;
        else if (rc != 0 && errno == ECHILD)
            m_exited = true;  // reaped elsewhere: nothing left to wait for
        return m_exited;
    }

    // False when a limit or a stop ended the run.
    bool checkLimits()
    {
        const Clock::time_point now = Clock::now();
        // When several limits are due at once, a stop wins over the timeout, and the timeout over
        // silence.
        if ((m_request.stop && m_request.stop->load()) || m_closing.load()) {
            decideEnd(ProcessResult::Outcome::Stopped,
                      QStringLiteral("%1 was stopped before it finished.").arg(m_request.program));
            return false;
        }
        if (now >= m_deadline) {
            decideEnd(ProcessResult::Outcome::TimedOut,
                      QStringLiteral("%1 did not finish within %2 s and was stopped.")
                          .arg(m_request.program)
                          .arg(double(m_request.timeout.count()) / 1000.0));
            return false;
        }
        // A silence limit of zero or less turns this check off. Data from either pipe moves
        // m_lastOutput, so progress printed on standard error counts too.
        if (m_request.silenceLimit.count() > 0 && now - m_lastOutput >= m_request.silenceLimit) {
            decideEnd(ProcessResult::Outcome::WentSilent,
                      QStringLiteral("%1 printed nothing for %2 s and was stopped.")
                          .arg(m_request.program)
                          .arg(double(m_request.silenceLimit.count()) / 1000.0));
            return false;
        }
        return true;
    }

    // Takes the shortest of the slice, the time to the deadline and the time to the silence limit;
    // with a pidfd and 12.3 ms left, that is 13 ms. Rounding up keeps a rest of 0.4 ms from
    // becoming 0 and spinning. A limit already past gives a negative wait, which poll() would take
    // as no time limit, hence the maximum with 0.
    milliseconds pollWait() const
    {
        const Clock::time_point now = Clock::now();
        milliseconds wait = m_pidFd.isOpen() ? kPollSlice : kExitLookSlice;
        wait = std::min(wait, std::chrono::ceil<milliseconds>(m_deadline - now));
        if (m_request.silenceLimit.count() > 0)
            wait = std::min(wait, std::chrono::ceil<milliseconds>(m_lastOutput + m_request.silenceLimit - now));
        return std::max(wait, milliseconds(0));
    }

    void pollOnce()
    {
        // Room for the four possible descriptors; the indexes remember which slot each pipe got.
        // The pidfd needs no index, as it only has to end the wait: run() then looks for the exit
        // itself.
        pollfd fds[4];
        int count = 0;
        int outIndex = -1, errIndex = -1, inIndex = -1;
        if (m_out.isOpen()) {
            outIndex = count;
            fds[count++] = {m_out.get(), POLLIN, 0};
        }
        if (m_err.isOpen()) {
            errIndex = count;
            fds[count++] = {m_err.get(), POLLIN, 0};
        }
        if (m_in.isOpen()) {
            inIndex = count;
            fds[count++] = {m_in.get(), POLLOUT, 0};
        }
        if (m_pidFd.isOpen())
            fds[count++] = {m_pidFd.get(), POLLIN, 0};
        const int ready = ::poll(fds, nfds_t(count), int(pollWait().count()));
        // Nothing came in time or a signal interrupted the wait; run() goes round again.
        if (ready <= 0)
            return;
        // Any event counts, not just POLLIN: a closed write end may show as POLLHUP alone, and the
        // read then returns 0 and closes the pipe.
        if (outIndex >= 0 && fds[outIndex].revents)
            readOnce(m_out, true);
        if (errIndex >= 0 && fds[errIndex].revents && !m_ended)
            readOnce(m_err, false);
        if (inIndex >= 0 && fds[inIndex].revents && !m_ended)
            writeInput();
    }

    // One read from a pipe; false when nothing more came now.
    bool readOnce(Fd &fd, bool isOutput)
    {
        char buffer[kReadChunk];
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n > 0) {
            take(buffer, qsizetype(n), isOutput);
            return true;
        }
        // 0 is the end of the stream. EAGAIN and EINTR leave the pipe open for a later round;
        // other errors close it.
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            fd.reset();
        return false;
    }

    // What the pipes hold now, without waiting (the child has exited, or is
    // about to be ended); bounded by the caps and the time limit.
    void drainAvailable()
    {
        // The pipes take turns, one chunk each, and a round that brings nothing ends the loop even
        // if a write end is still open somewhere.
        while (!m_ended && (m_out.isOpen() || m_err.isOpen()) && Clock::now() < m_deadline) {
            bool more = false;
            if (m_out.isOpen())
                more |= readOnce(m_out, true);
            if (m_err.isOpen() && !m_ended)
                more |= readOnce(m_err, false);
            if (!more)
                break;
        }
    }

    void writeInput()
    {
        const QByteArray &input = m_request.standardInput;
        // The pipe may take only part of the data, so m_written marks where the next write goes
        // on: if 65536 of 100000 bytes were taken, it starts at offset 65536 with 34464 left.
        const ssize_t n = ::write(m_in.get(), input.constData() + m_written, size_t(input.size() - m_written));
        if (n > 0)
            m_written += n;
        // Closing tells the child that its input is complete. If the child stops reading early,
        // write() fails with EPIPE, which ends the input but not the run.
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || m_written >= input.size())
            m_in.reset();
    }

    void take(const char *data, qsizetype size, bool isOutput)
    {
        if (m_ended)
            return;
        m_lastOutput = Clock::now();
        // The cap covers both streams together. With a cap of 100 and 90 bytes printed, a chunk of
        // 25 finds room for 10: those are kept and handed on, and the 15 left over end the run.
        // Exactly 100 in all is still allowed.
        const qsizetype room = m_request.maxOutputBytes - m_printed;
        const qsizetype kept = std::min(size, std::max<qsizetype>(room, 0));
        m_printed += kept;
        if (isOutput)
            takeOutput(data, kept);
        else
            takeError(data, kept);
        if (size > kept && !m_ended) {
            decideEnd(ProcessResult::Outcome::OutputTooLarge,
                      QStringLiteral("%1 printed more than %2 and was stopped.")
                          .arg(m_request.program, sizeText(m_request.maxOutputBytes)));
        }
    }

    void takeError(const char *data, qsizetype size)
    {
        // Without a line callback, errors are kept up to the common cap. A streamed run keeps only
        // the first keptErrorBytes of them, though the rest still counts towards that cap.
        if (!m_request.onOutputLine) {
            m_result.standardError.append(data, size);
            return;
        }
        const qsizetype room = m_request.keptErrorBytes - m_result.standardError.size();
        if (room > 0)
            m_result.standardError.append(data, std::min(size, room));
    }

    // Joins lines across chunks: m_pending holds the start of a line whose newline hasn't come
    // yet. The chunks "ab" and "c\nd" give the line "abc" and leave "d" pending. Lines are handed
    // on without their newline.
    void takeOutput(const char *data, qsizetype size)
    {
        if (!m_request.onOutputLine) {
            m_result.standardOutput.append(data, size);
            return;
        }
        const char *p = data;
        const char *end = data + size;
        while (p < end && !m_ended) {
            const char *feed = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            const qsizetype piece = (feed ? feed : end) - p;
            // Checked before the append, so m_pending stays within maxLineBytes even if no newline
            // ever comes. The newline itself doesn't count.
            if (m_pending.size() + piece > m_request.maxLineBytes) {
                m_pending.clear();
                decideEnd(ProcessResult::Outcome::LineTooLong,
                          QStringLiteral("%1 printed a line longer than %2 and was stopped.")
                              .arg(m_request.program, sizeText(m_request.maxLineBytes)));
                return;
            }
            if (!feed) {
                m_pending.append(p, piece);
                return;
            }
            // A line that lies whole within the chunk skips the buffer. The callback runs on the
            // thread that called run(), so the time it takes holds up reading and the limit
            // checks.
            if (m_pending.isEmpty()) {
                m_request.onOutputLine(QByteArray(p, piece));
            } else {
                m_pending.append(p, piece);
                m_request.onOutputLine(std::exchange(m_pending, QByteArray()));
            }
            p = feed + 1;
        }
    }

    // A streamed run that ended by itself hands on its unended last line.
    void finishStream()
    {
        // A run that was cut short drops its partial line instead of passing it off as a whole
        // one.
        if (m_request.onOutputLine && !m_ended && !m_pending.isEmpty())
            m_request.onOutputLine(std::exchange(m_pending, QByteArray()));
    }

    void decideEnd(ProcessResult::Outcome outcome, const QString &text)
    {
        if (m_ended)
            return;
        m_ended = true;
        m_result.outcome = outcome;
        m_result.errorText = text;
    }

    // Ends the child and its group: SIGTERM and the grace first when asked,
    // then SIGKILL. During the grace the pipes stay open and what comes is
    // read and dropped: a child that reports its end (a shell prints
    // "Terminated" for a job the signal ended) must not die of SIGPIPE
    // before its handler has run. Without a grace the pipes are closed
    // first, so a child blocked on a full pipe wakes up to its end.
    void endChild()
    {
        // Closing the input first lets a child that waits for more see the end of it during the
        // grace.
        m_in.reset();
        if (childHasExited()) {
            closeOutputs();
            ::kill(-m_pid, SIGKILL);  // what it left behind in its group
            return;
        }
        if (m_request.terminateGrace.count() > 0) {
            ::kill(-m_pid, SIGTERM);
            const Clock::time_point until = Clock::now() + m_request.terminateGrace;
            while (!childHasExited() && Clock::now() < until)
                discardWhileWaiting(std::min(kPollSlice, std::chrono::ceil<milliseconds>(until - Clock::now())));
        }
        // Also reached when the child left within the grace, since other members of its group may
        // have outlasted SIGTERM.
        closeOutputs();
        ::kill(-m_pid, SIGKILL);
    }

    void closeOutputs()
    {
        m_out.reset();
        m_err.reset();
    }

    // Waits up to limit for the exit, reading and dropping what the pipes bring.
    void discardWhileWaiting(milliseconds limit)
    {
        if (limit.count() <= 0)
            return;
        pollfd fds[3];
        nfds_t count = 0;
        for (Fd *fd : {&m_out, &m_err, &m_pidFd}) {
            if (fd->isOpen())
                fds[count++] = pollfd{fd->get(), POLLIN, 0};
        }
        if (!m_pidFd.isOpen() || count == 0) {
            // No pidfd to wake on: look again in short slices.
            limit = std::min(limit, kExitLookSlice);
        }
        if (count == 0) {
            sleepFor(limit);
            return;
        }
        ::poll(fds, count, int(limit.count()));
        for (Fd *fd : {&m_out, &m_err}) {
            char buffer[kReadChunk];
            // At most 16 reads of 64 KiB, so 1 MiB per pipe: a child that prints without pause
            // can't keep endChild() from checking its grace.
            for (int i = 0; fd->isOpen() && i < 16; ++i) {
                const ssize_t n = ::read(fd->get(), buffer, sizeof buffer);
                if (n > 0)
                    continue;
                if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    fd->reset();
                break;
            }
        }
    }

    static void sleepFor(milliseconds time)
    {
        // nanosleep() takes whole seconds and a rest in nanoseconds: 1500 ms become 1 s and
        // 500000000 ns. A signal may cut the sleep short, which only makes the caller look sooner.
        const timespec wait{time_t(time.count() / 1000), long(time.count() % 1000) * 1000000L};
        ::nanosleep(&wait, nullptr);
    }

    void reap()
    {
        int status = 0;
        pid_t rc;
        // This blocks, but by now either the exit has been seen or endChild() has sent SIGKILL. An
        // interrupted wait starts again.
        do {
            rc = ::waitpid(m_pid, &status, 0);
        } while (rc < 0 && errno == EINTR);
        if (m_ended)
            return;  // the outcome is the runner's
        if (rc == m_pid && WIFEXITED(status)) {
            m_result.outcome = ProcessResult::Outcome::Exited;
            m_result.exitCode = WEXITSTATUS(status);
        } else {
            m_result.outcome = ProcessResult::Outcome::Crashed;
            // For a child ended by a signal, exitCode holds the signal's number, such as 11 for
            // SIGSEGV on Linux; -1 means that its status couldn't be collected here.
            m_result.exitCode = rc == m_pid && WIFSIGNALED(status) ? WTERMSIG(status) : -1;
            m_result.errorText = QStringLiteral("%1 ended abnormally.").arg(m_request.program);
        }
    }

    // Both references have to stay valid until run() returns.
    const ProcessRequest &m_request;
    const std::atomic_bool &m_closing;
    ProcessResult m_result;
    pid_t m_pid = -1;
    Fd m_out, m_err, m_in, m_pidFd;
    qsizetype m_written = 0;
    qsizetype m_printed = 0;
    QByteArray m_pending;
    Clock::time_point m_deadline;
    Clock::time_point m_lastOutput;
    // m_exited says that the child is gone, m_ended that the runner cut the run short. Both can be
    // true, as when the child's last output goes over a cap.
    bool m_exited = false;
    bool m_ended = false;
};

} // namespace

// closing is atomic because closeRuns() sets it on one thread while children are watched on
// others.
struct ProcessRunner::Runs {
    QThreadPool pool;
    std::atomic_bool closing{false};
};

ProcessRunner::ProcessRunner() : m_runs(std::make_unique<Runs>())
{
    // A run holds its thread until the child ends; a scan or a clean-up may
    // take minutes, so the app's other work never waits for a free one.
    m_runs->pool.setMaxThreadCount(64);
    // Threads idle for 30 s end, so a burst of runs doesn't leave its threads behind.
    m_runs->pool.setExpiryTimeout(30000);
}

ProcessRunner::~ProcessRunner()
{
    // By now the derived part is gone and its run() can no longer be called, so the derived
    // destructors make this call first; here it then finds the pool idle.
    closeRuns();
}

const std::atomic_bool &ProcessRunner::closing() const
{
    return m_runs->closing;
}

// The flag has to be set before the wait, or waitForDone() would last as long as the slowest
// child. It stays set, so a later start() reports Stopped without queuing anything.
void ProcessRunner::closeRuns()
{
    m_runs->closing.store(true);
    m_runs->pool.waitForDone();
}

QCoro::Task<ProcessResult> ProcessRunner::start(ProcessRequest request)
{
    if (closing().load()) {
        ProcessResult stopped;
        stopped.outcome = ProcessResult::Outcome::Stopped;
        stopped.errorText = QStringLiteral("%1 was stopped before it finished.").arg(request.program);
        co_return stopped;
    }
    // The lambda owns the request, which ChildRun only refers to. It also uses this runner, which
    // therefore has to outlive the run; the wait in closeRuns() sees to that.
    auto running = runAside([this, request = std::move(request)] { return run(request); }, &m_runs->pool);
    co_return co_await running;
}

SystemProcessRunner::~SystemProcessRunner()
{
    closeRuns();
}

ProcessResult SystemProcessRunner::run(const ProcessRequest &request)
{
    // Blocks the calling thread until the child is reaped.
    return ChildRun(request, closing()).run();
}

// Only the program, arguments, environment and folder of the request count here; its input, limits
// and callback play no part.
QString SystemProcessRunner::startDetached(const ProcessRequest &request)
{
    // A session of its own takes the child out of this process's group and away from its terminal,
    // so signals sent to those don't reach it.
    SpawnSettings settings(request, POSIX_SPAWN_SETSID);
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(settings.actions(), stream, "/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    const ExecArguments exec(request);
    pid_t pid = -1;
    if (const int error = settings.spawn(&pid, exec); error != 0)
        return startErrorText(request.program, error);
    // Reaped should it end while this process runs; this process never waits for it.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // Empty means that the child started; how it ends isn't reported.
    return {};
}

SystemProcessRunner &SystemProcessRunner::shared()
{
    // Built on first use, also when several threads ask at once, and destroyed at normal exit,
    // which stops runs still under way.
    static SystemProcessRunner runner;
    return runner;
}

// The mutex guards both fields, as run() may be on a pool thread while another thread sets the
// handler or reads the requests.
struct FakeProcessRunner::State {
    mutable QMutex mutex;
    Handler handler;
    QList<ProcessRequest> requests;
};

FakeProcessRunner::FakeProcessRunner(Handler handler)
    : m_state(std::make_shared<State>())
{
    m_state->handler = std::move(handler);
}

FakeProcessRunner::~FakeProcessRunner()
{
    closeRuns();
}

ProcessResult FakeProcessRunner::run(const ProcessRequest &request)
{
    // The handler is copied under the lock and called outside it, so it may itself call requests()
    // or setHandler() without a deadlock.
    Handler handler;
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->requests.append(request);
        handler = m_state->handler;
    }
    if (!handler) {
        ProcessResult result;
        result.errorText = QStringLiteral("no handler");
        return result;
    }
    ProcessResult result = handler(request);
    // Behaves like a streamed child: the lines go to the callback in order, and standardOutput
    // ends up empty. "a\nb\n" splits into "a", "b" and an empty piece that is dropped, so it gives
    // the same two lines as "a\nb".
    if (request.onOutputLine) {
        QList<QByteArray> lines = result.standardOutput.split('\n');
        // split() returns at least one piece even for empty output, so constLast() has something
        // to return.
        if (lines.constLast().isEmpty())
            lines.removeLast();
        for (const QByteArray &line : std::as_const(lines))
            request.onOutputLine(line);
        result.standardOutput.clear();
    }
    return result;
}

QString FakeProcessRunner::startDetached(const ProcessRequest &request)
{
    const ProcessResult result = run(request);
    // Only a failed start gives a text, as with a real child; other outcomes count as started.
    return result.outcome == ProcessResult::Outcome::FailedToStart ? result.errorText : QString();
}

void FakeProcessRunner::setHandler(Handler handler)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->handler = std::move(handler);
}

// Hands out a copy made under the lock, so the caller can go through it while runs add more
// requests.
QList<ProcessRequest> FakeProcessRunner::requests() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->requests;
}

// Builds the result of a child that ended by itself, for a handler to return; errorText keeps its
// default.
ProcessResult FakeProcessRunner::exited(int code, QByteArray out, QByteArray err)
{
    ProcessResult result;
    result.outcome = ProcessResult::Outcome::Exited;
    result.exitCode = code;
    result.standardOutput = std::move(out);
    result.standardError = std::move(err);
    return result;
}
