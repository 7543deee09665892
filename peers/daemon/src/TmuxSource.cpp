/*
 * Turns a source value into a tmux socket path, checks that path on the file system and hands out
 * clients bound to it. The constructor reads the kept choice back; choose() and client() then both
 * go through socketOf() and socketProblem(), and both settle on the daemon's own server when the
 * check fails. m_current is guarded by m_mutex, and hold() changes it together with the choice
 * file. choose() and candidates() run tmux without the lock, so a slow server does not block
 * current().
 */
#include "TmuxSource.h"

#include "DaemonLog.h"
#include "SmallFileReader.h"
#include "StdText.h"

#include <Platform/AtomicFileWriter.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <chrono>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kDefault = QStringLiteral("default");
const QString kNamedPrefix = QStringLiteral("named:");
// A socket folder holding more than this many entries is read this far.
constexpr int kMaxSockets = 32;
// Asking a server of the user's for its sessions: one that does not answer
// within this is left out.
constexpr std::chrono::seconds kServerAnswerLimit{2};

// The name becomes the last part of a path, so it may hold no slash and may not begin with a dot
// or a dash: "work-1" passes, "../x" and "-x" do not.
bool isSocketName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]{0,99}$"));
    return re.match(name).hasMatch();
}

// "named:default" is the default server.
QString normalized(const QString &value)
{
    return value == kNamedPrefix + kDefault ? kDefault : value;
}

QString folderProblem(const QString &folder)
{
    // lstat does not follow links, so a link in the folder's place fails the folder test below
    // even when it points to a good folder.
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return errno == ENOENT ? QString() : QStringLiteral("the tmux socket folder %1 cannot be read").arg(folder);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    if (st.st_uid != ::getuid())
        return QStringLiteral("the tmux socket folder %1 belongs to another user").arg(folder);
    // Refuses write access for the group and any access for others: modes 0700 and 0750 pass, 0770
    // and 0701 do not.
    if ((st.st_mode & (S_IWGRP | S_IRWXO)) != 0)
        return QStringLiteral("others may use the tmux socket folder %1").arg(folder);
    return {};
}

// Returns 0 both for a server without sessions and for one that did not answer; `runs` tells the
// two apart.
int countSessions(const TmuxClient &tmux, bool *runs)
{
    const auto r = tmux.run({QStringLiteral("list-sessions"), QStringLiteral("-F"), QStringLiteral("#{session_id}")},
                            kServerAnswerLimit);
    if (runs)
        *runs = r.ok;
    if (!r.ok)
        return 0;
    // The format prints one id per line, and skipping empty parts drops the piece after the last
    // newline: "$0\n$3\n" counts as 2.
    return int(QString::fromUtf8(r.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

std::optional<QString> readChoice(const QString &file)
{
    const SmallFileReader::Result read = SmallFileReader::read(file, 4096);
    if (!read.ok())
        return std::nullopt;
    const auto object = JsonReader::parseObject(read.bytes);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object, JsonReader::Mode::Lenient);
    const auto value = reader.optionalString("source");
    if (!value)
        return std::nullopt;
    const QString source = normalized(*value);
    // Only the form of the value is checked here, not its socket, so a chosen server that is not
    // running yet stays chosen across a restart.
    if (source != TmuxSource::ownValue && !TmuxSource::socketOf(source))
        return std::nullopt;
    return source;
}

} // namespace

// m_current is initialized from m_choiceFile, so it must stay declared after it in the class.
TmuxSource::TmuxSource(QString tmuxBinary, QString ownSocket, QString choiceFile, ProcessRunner &runner)
    : m_binary(std::move(tmuxBinary)), m_ownSocket(std::move(ownSocket)), m_choiceFile(std::move(choiceFile)),
      m_runner(runner), m_current(readChoice(m_choiceFile).value_or(ownValue))
{
}

QString TmuxSource::socketFolder()
{
    // As tmux does: $TMUX_TMPDIR when it is there, its links resolved, else /tmp.
    QString base = QStringLiteral("/tmp");
    if (const QString set = qEnvironmentVariable("TMUX_TMPDIR"); !set.isEmpty()) {
        // canonicalFilePath() is empty for a path that does not exist, which leaves /tmp in place.
        const QString resolved = QFileInfo(set).canonicalFilePath();
        if (!resolved.isEmpty())
            base = resolved;
    }
    return QStringLiteral("%1/tmux-%2").arg(base).arg(::getuid());
}

std::optional<QString> TmuxSource::socketOf(const QString &value)
{
    // With /tmp and user id 1000, "named:work" gives "/tmp/tmux-1000/work". The daemon's own value
    // gives none, so callers compare with ownValue first.
    const QString source = normalized(value);
    if (source == kDefault)
        return socketFolder() + QLatin1Char('/') + kDefault;
    if (source.startsWith(kNamedPrefix) && isSocketName(source.mid(kNamedPrefix.size())))
        return socketFolder() + QLatin1Char('/') + source.mid(kNamedPrefix.size());
    return std::nullopt;
}

QString TmuxSource::socketProblem(const QString &path)
{
    // The folder comes first, because whoever can write to it can replace the socket inside it.
    if (const QString problem = folderProblem(QFileInfo(path).path()); !problem.isEmpty())
        return problem;
    struct stat st {};
    // Nothing to look at counts as no problem, so a caller that needs a present socket tests for
    // it separately, as choose() and candidates() do.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 is a link").arg(path);
    if (!S_ISSOCK(st.st_mode))
        return QStringLiteral("%1 is not a socket").arg(path);
    if (st.st_uid != ::getuid())
        return QStringLiteral("%1 belongs to another user").arg(path);
    return {};
}

TmuxClient TmuxSource::clientFor(const QString &socket) const
{
    return TmuxClient(m_binary, socket, m_runner);
}

QString TmuxSource::current() const
{
    QMutexLocker lock(&m_mutex);
    return m_current;
}

TmuxClient TmuxSource::client()
{
    // Held through the check because hold() needs it. QMutex is not recursive, so m_current is
    // read directly and not through current().
    QMutexLocker lock(&m_mutex);
    if (m_current == ownValue)
        return clientFor(m_ownSocket);
    const std::optional<QString> socket = socketOf(m_current);
    const QString problem = socket ? socketProblem(*socket) : QStringLiteral("no socket");
    if (problem.isEmpty())
        return clientFor(*socket);
    // Checked at every use: a socket that is no longer the user's is never read.
    DaemonLog::line(QStringLiteral("tmux source %1 dropped for the daemon's own server: %2").arg(m_current, problem));
    // Comes after the log line, which still needs the old m_current. The fallback is written to
    // the file too, so it lasts after a restart.
    hold(ownValue);
    return clientFor(m_ownSocket);
}

std::vector<TmuxSource::Candidate> TmuxSource::candidates() const
{
    std::vector<Candidate> list;
    // The own server is listed even when it does not answer, then with 0 sessions.
    list.push_back({ownValue, QStringLiteral("Vorlix"), countSessions(clientFor(m_ownSocket), nullptr)});
    const QString folder = socketFolder();
    if (!folderProblem(folder).isEmpty())
        return list;
    // QDir::System is what makes Qt list sockets. A missing folder simply gives no names.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                               QDir::Name);
    // The default server first, the others by name.
    if (names.removeAll(kDefault) > 0)
        names.prepend(kDefault);
    int examined = 0;
    for (const QString &name : std::as_const(names)) {
        if (!isSocketName(name))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        // The own socket is already listed, and the last test drops one that vanished since the
        // folder was read.
        if (path == m_ownSocket || !socketProblem(path).isEmpty() || !QFileInfo::exists(path))
            continue;
        // Only names that passed the checks count. Each may cost a two-second wait, so 32 silent
        // servers add about 64 seconds at worst.
        if (++examined > kMaxSockets)
            break;
        bool runs = false;
        const int sessions = countSessions(clientFor(path), &runs);
        if (!runs)
            continue;
        if (name == kDefault)
            list.push_back({kDefault, QStringLiteral("My own tmux"), sessions});
        else
            list.push_back({kNamedPrefix + name, name, sessions});
    }
    return list;
}

TmuxSource::Choice TmuxSource::choose(const QString &requested)
{
    const QString value = normalized(requested);
    if (value == ownValue) {
        QMutexLocker lock(&m_mutex);
        hold(ownValue);
        return {true, ownValue, false, {}};
    }
    const std::optional<QString> socket = socketOf(value);
    // current() takes the lock itself, so this return must stay ahead of the locker below.
    if (!socket)
        return {false, current(), false, QStringLiteral("unknown tmux source: %1").arg(requested.left(120))};
    QString problem = socketProblem(*socket);
    if (problem.isEmpty() && !QFileInfo::exists(*socket))
        problem = QStringLiteral("no tmux server runs on %1").arg(*socket);
    if (problem.isEmpty()) {
        bool runs = false;
        countSessions(clientFor(*socket), &runs);
        if (!runs)
            problem = QStringLiteral("no tmux server answers on %1").arg(*socket);
    }
    QMutexLocker lock(&m_mutex);
    if (!problem.isEmpty()) {
        DaemonLog::line(QStringLiteral("tmux source %1 not taken, the daemon's own server is read: %2").arg(value, problem));
        // The earlier choice is not kept: a server that cannot be taken moves the daemon to its
        // own one, reported as ok with fellBack set.
        hold(ownValue);
        return {true, ownValue, true, {}};
    }
    hold(value);
    return {true, value, false, {}};
}

void TmuxSource::hold(const QString &value)
{
    // An unchanged choice costs no write, unless its file is gone and has to be made again.
    if (value == m_current && QFileInfo::exists(m_choiceFile))
        return;
    // Set before the write, so when writing fails the new choice still holds for this process and
    // the failure is only logged.
    m_current = value;
    const nlohmann::json file{{"source", stdText(value)}};
    if (auto written = AtomicFileWriter::write(m_choiceFile, QByteArray::fromStdString(file.dump()) + '\n', 0600, 0700);
        !written)
        DaemonLog::line(QStringLiteral("the tmux source was not kept: %1").arg(written.errorText));
}
