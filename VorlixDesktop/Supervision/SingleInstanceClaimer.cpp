#include "SingleInstanceClaimer.h"

#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Platform/AtomicFileWriter.h>
#include <Platform/InstanceRaiseHandoff.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

SingleInstanceClaimer::SingleInstanceClaimer(QString lockPath, bool skipGuard, bool isInstalled,
                                             PidPredicate mayTerminateHolder, PidPredicate isAlive,
                                             PidAction terminateAndWait)
    : m_lockPath(std::move(lockPath)), m_skipGuard(skipGuard), m_isInstalled(isInstalled),
      m_mayTerminateHolder(std::move(mayTerminateHolder)), m_isAlive(std::move(isAlive)),
      m_terminateAndWait(std::move(terminateAndWait))
{
}

SingleInstanceClaimer::~SingleInstanceClaimer()
{
    if (m_lockFD >= 0)
        ::close(m_lockFD);
}

QString SingleInstanceClaimer::defaultLockPath()
{
    return VorlixIdentity::resolveHome() + QStringLiteral("/app-single-instance.lock");
}

bool SingleInstanceClaimer::skipGuardFromEnvironment()
{
    return qgetenv("VORLIX_SKIP_SINGLE_INSTANCE_GUARD") == "1";
}

bool SingleInstanceClaimer::claimOrTerminateOlder(int maxAttempts)
{
    if (m_skipGuard)
        return true;
    // The lock lies in the home folder, which holds tokens and the install
    // manifest: made here on a first start, it is the owner's alone.
    AtomicFileWriter::ensureFolder(QFileInfo(m_lockPath).absolutePath(), 0700);
    if (m_lockFD < 0) {
        m_lockFD = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_lockFD < 0)
            return m_isInstalled;
    }
    if (tryLock())
        return true;

    int attempts = maxAttempts;
    bool askedHolder = false;
    for (;;) {
        const std::optional<int32_t> holder = readHolderPid();
        const bool alive = holder && *holder > 0 && m_isAlive(*holder);
        m_lastHolder = alive ? holder : std::nullopt;
        if (alive && m_handOff && !askedHolder) {
            askedHolder = true;
            if (m_handOff(*holder)) {
                m_handedOff = true;
                return false;
            }
        }
        if (alive) {
            // A live instance it could not bring forward or end keeps the
            // home: no copy, not even the installed one, runs beside it.
            if (attempts <= 0 || !m_mayTerminateHolder(*holder))
                return false;
            m_terminateAndWait(*holder);
        } else if (attempts <= 0) {
            return m_isInstalled;
        } else {
            // A holder that has just taken the lock writes its id a moment
            // later, and one that is ending lets go of the lock: a short pause
            // before the next look.
            QThread::msleep(100);
        }
        --attempts;
        if (tryLock())
            return true;
    }
}

bool SingleInstanceClaimer::tryLock()
{
    if (::flock(m_lockFD, LOCK_EX | LOCK_NB) != 0)
        return false;
    m_holdsLock = true;
    m_lastHolder.reset();
    writeOwnPid();
    return true;
}

std::optional<int32_t> SingleInstanceClaimer::parseHolderPid(const QByteArray &contents)
{
    const QByteArray text = contents.trimmed();
    static const QRegularExpression shape(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!shape.match(QString::fromLatin1(text)).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

std::optional<int32_t> SingleInstanceClaimer::readHolderPid() const
{
    if (m_lockFD < 0)
        return std::nullopt;
    QByteArray contents;
    char buffer[64];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(m_lockFD, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        contents.append(buffer, n);
        offset += n;
        if (contents.size() > 64)
            return std::nullopt;
    }
    return parseHolderPid(contents);
}

void SingleInstanceClaimer::writeOwnPid()
{
    if (m_lockFD < 0)
        return;
    const QByteArray text = QByteArray::number(qint64(::getpid()));
    if (::ftruncate(m_lockFD, 0) != 0)
        return;
    ssize_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::pwrite(m_lockFD, text.constData() + written, size_t(text.size() - written), written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += n;
    }
}

bool SingleInstanceClaimer::defaultIsAlive(int32_t pid)
{
    if (pid <= 0)
        return false;
    // A process of another user exists too (EPERM).
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

namespace {
// The AppImage a process was started from: every start runs from a mount of
// its own, so the file the desktop started is what identifies the installation.
std::optional<QByteArray> appImageOf(int32_t pid)
{
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray all = environ.read(1 << 20);
    for (const QByteArray &entry : all.split('\0')) {
        if (entry.startsWith("APPIMAGE=") && entry.size() > 9)
            return entry.mid(9);
    }
    return std::nullopt;
}
} // namespace

std::optional<SingleInstanceClaimer::Executable> SingleInstanceClaimer::executableOf(int32_t pid)
{
    if (const std::optional<QByteArray> appImage = appImageOf(pid))
        return Executable{QDir::cleanPath(QFile::decodeName(*appImage)), false};
    const QByteArray link = pid == ::getpid() ? QByteArray("/proc/self/exe")
                                               : QByteArray("/proc/") + QByteArray::number(pid) + "/exe";
    char buffer[4096];
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
    if (n <= 0 || size_t(n) >= sizeof buffer)
        return std::nullopt;
    QByteArray target(buffer, n);
    static const QByteArray deletedMark(" (deleted)");
    Executable executable;
    if (target.endsWith(deletedMark)) {
        target.chop(deletedMark.size());
        executable.replaced = true;
    }
    executable.path = QFile::decodeName(target);
    return executable;
}

bool SingleInstanceClaimer::sameInstallationReal(int32_t pid)
{
    if (pid <= 0 || pid == ::getpid())
        return false;
    const QString procDir = QStringLiteral("/proc/%1").arg(pid);
    struct stat info {};
    if (::stat(QFile::encodeName(procDir).constData(), &info) != 0 || info.st_uid != ::getuid())
        return false;
    const std::optional<Executable> theirs = executableOf(pid);
    const std::optional<Executable> ours = executableOf(::getpid());
    return theirs && ours && !theirs->path.isEmpty() && theirs->path == ours->path;
}

bool SingleInstanceClaimer::raiseHolderReal(int32_t pid, const QString &raiseServerPath)
{
    if (!sameInstallationReal(pid))
        return false;
    const std::optional<Executable> theirs = executableOf(pid);
    if (!theirs || theirs->replaced)
        return false;
    // A holder that has just taken the lock listens a moment later, and one
    // that is still building its window answers once its event loop runs:
    // both are waited for. Only a holder that stays out of reach, or takes
    // the request and never answers, counts as stuck.
    QDeadlineTimer reach(raiseReachWithin);
    for (;;) {
        switch (InstanceRaiseHandoff::requestRaise(raiseServerPath, int(raiseAnswerWithin.count()))) {
        case InstanceRaiseHandoff::Answer::Raised:
            return true;
        case InstanceRaiseHandoff::Answer::Silent:
            return false;
        case InstanceRaiseHandoff::Answer::Unreachable:
            break;
        }
        if (reach.hasExpired() || !defaultIsAlive(pid))
            return false;
        QThread::msleep(100);
    }
}

void SingleInstanceClaimer::terminateAndWaitReal(int32_t pid)
{
    if (!sameInstallationReal(pid))
        return;
    ::kill(pid, SIGTERM);
    QDeadlineTimer deadline(2000);
    while (::kill(pid, 0) == 0 && !deadline.hasExpired())
        QThread::msleep(50);
    if (::kill(pid, 0) == 0) {
        ::kill(pid, SIGKILL);
        QThread::msleep(100);
    }
}
