/*
 * Asks a tmux server about its panes by running the tmux program for each question and parsing
 * what it prints. The queries go through run() to runWithInput(), which adds the socket arguments
 * and the adjusted environment and turns a failed process into an error text. listPanes() and
 * pane() share one format string and one line parser, which have to be changed together. Queries
 * return an empty optional on failure and fill the error only when the caller passed a pointer for
 * it.
 */
#include "TmuxClient.h"

#include <Platform/ProcessRunner.h>

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
const QChar kSep(0x1f);  // unit separator between format fields
}

TmuxClient::TmuxClient(QString tmuxBinary, QString socketPath, ProcessRunner &runner)
    : m_binary(std::move(tmuxBinary)), m_socket(std::move(socketPath)), m_runner(runner)
{
}

QString TmuxClient::findTmuxBinary()
{
    // PATH is tried first; the fixed folders are for a daemon started with a short PATH that
    // leaves them out. An empty result means tmux was not found, and runWithInput() reports that.
    QString found = QStandardPaths::findExecutable(QStringLiteral("tmux"));
    if (!found.isEmpty())
        return found;
    const QStringList folders{QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"),
                              QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/bin")};
    found = QStandardPaths::findExecutable(QStringLiteral("tmux"), folders);
    return found;
}

QStringList TmuxClient::childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // TMUX and TMUX_PANE tell a tmux client that it runs inside a pane, which would tie the child
    // to the session the daemon was started from. CONTROL_TOKEN is taken out so that it does not
    // pass to the child or to the shells of a server the child starts.
    for (const char *name : {"TMUX", "TMUX_PANE", "CONTROL_TOKEN"})
        env.remove(QString::fromLatin1(name));
    const QString term = env.value(QStringLiteral("TERM"));
    // A daemon may start with no usable terminal type, so one with colours is filled in; any other
    // value is kept.
    if (term.isEmpty() || term == QLatin1String("dumb"))
        env.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    return env.toStringList();
}

bool TmuxClient::isPaneId(const QString &id)
{
    // A percent sign and one to nine digits: "%12" passes, "12" and "%1234567890" do not.
    static const QRegularExpression re(QStringLiteral("^%[0-9]{1,9}$"));
    return re.match(id).hasMatch();
}

bool TmuxClient::isWindowId(const QString &id)
{
    static const QRegularExpression re(QStringLiteral("^@[0-9]{1,9}$"));
    return re.match(id).hasMatch();
}

bool TmuxClient::isKeyName(const QString &key)
{
    // At most 24 characters. The first may not be a hyphen, so "C-c" passes while "-t", which tmux
    // would take for an option, does not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9-]{0,23}$"));
    return re.match(key).hasMatch();
}

QString TmuxClient::formatLiteral(const QString &text)
{
    QString out = text;
    // A hash starts a tmux format, and a doubled one prints as itself: "#{pane_id}" becomes
    // "##{pane_id}" and is shown as typed.
    out.replace(QLatin1Char('#'), QStringLiteral("##"));
    return out;
}

TmuxClient::Result TmuxClient::run(const QStringList &args, std::chrono::milliseconds timeout) const
{
    return runWithInput(args, {}, timeout);
}

TmuxClient::Result TmuxClient::runWithInput(const QStringList &args, const QByteArray &input,
                                            std::chrono::milliseconds timeout) const
{
    Result result;
    if (m_binary.isEmpty()) {
        result.error = QStringLiteral("tmux is not installed");
        return result;
    }
    ProcessRequest request;
    request.program = m_binary;
    // The socket arguments go first because tmux reads its global options only ahead of the
    // command name.
    request.arguments = socketArgs() + args;
    request.environment = childEnvironment();
    request.timeout = timeout;
    request.standardInput = input;
    const ProcessResult run = m_runner.run(request);
    // Set before the outcome is known, so a failed run still hands back what it printed.
    result.output = run.standardOutput;
    if (run.succeeded()) {
        result.ok = true;
        return result;
    }
    result.error = QString::fromUtf8(run.standardError).trimmed();
    // The error text is tmux's own message if there is one, then the runner's, and last the exit
    // status, so a failed result is not left without a reason.
    if (result.error.isEmpty())
        result.error = run.errorText.isEmpty() ? QStringLiteral("tmux exited with status %1").arg(run.exitCode)
                                               : run.errorText;
    return result;
}

bool TmuxClient::isNoServer(const QString &error)
{
    // Told apart by message text, since tmux gives no separate status for it; a missing socket
    // file counts too.
    return error.contains(QLatin1String("no server running")) || error.contains(QLatin1String("error connecting to"))
        || error.contains(QLatin1String("No such file or directory"));
}

QString TmuxClient::paneFormatString()
{
    // parsePaneLine() reads these by position, so a field added or moved here needs the same
    // change there, along with its count of 20. The options starting with @ are user options and
    // print as empty text where they are not set.
    const QStringList fields{
        QStringLiteral("#{pane_id}"),          QStringLiteral("#{session_id}"),
        QStringLiteral("#{session_name}"),     QStringLiteral("#{window_index}"),
        QStringLiteral("#{window_id}"),        QStringLiteral("#{window_name}"),
        QStringLiteral("#{pane_index}"),       QStringLiteral("#{pane_title}"),
        QStringLiteral("#{pane_current_path}"), QStringLiteral("#{pane_current_command}"),
        QStringLiteral("#{pane_width}"),       QStringLiteral("#{pane_height}"),
        QStringLiteral("#{window_activity}"),  QStringLiteral("#{window_panes}"),
        QStringLiteral("#{@vorlix-crew-id}"),  QStringLiteral("#{@vorlix-crew-role}"),
        QStringLiteral("#{@vorlix-agent-kind}"), QStringLiteral("#{@vorlix-model}"),
        QStringLiteral("#{@vorlix-window-kind}"), QStringLiteral("#{@vorlix-group-created-at}"),
    };
    return fields.join(kSep);
}

std::optional<TmuxPane> TmuxClient::parsePaneLine(const QString &line)
{
    // Empty parts are kept, so unset options still leave 20 fields. A separator inside a title
    // would make 21, and the line is refused rather than read shifted.
    const QStringList f = line.split(kSep);
    if (f.size() != 20)
        return std::nullopt;
    TmuxPane pane;
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false, ok5 = false, ok6 = false;
    pane.paneId = f[0];
    pane.sessionId = f[1];
    pane.sessionName = f[2];
    pane.windowIndex = f[3].toLongLong(&ok1);
    pane.windowId = f[4];
    pane.windowName = f[5];
    pane.paneIndex = f[6].toLongLong(&ok2);
    pane.paneTitle = f[7];
    pane.currentPath = f[8];
    pane.currentCommand = f[9];
    pane.paneWidth = f[10].toLongLong(&ok3);
    pane.paneHeight = f[11].toLongLong(&ok4);
    pane.windowActivity = f[12].toLongLong(&ok5);
    pane.windowPanes = f[13].toLongLong(&ok6);
    pane.crewId = f[14];
    pane.crewRole = f[15];
    pane.agentKind = f[16];
    pane.model = f[17];
    pane.windowKind = f[18];
    // Not checked like the other numbers: an unset option is normal here and gives 0.
    pane.groupCreatedAt = f[19].toLongLong();
    // One unreadable number rejects the whole line, so a returned pane has no made-up index or
    // size.
    if (!ok1 || !ok2 || !ok3 || !ok4 || !ok5 || !ok6 || !isPaneId(pane.paneId))
        return std::nullopt;
    return pane;
}

std::optional<std::vector<TmuxPane>> TmuxClient::listPanes(QString *error) const
{
    const Result r = run({QStringLiteral("list-panes"), QStringLiteral("-a"), QStringLiteral("-F"), paneFormatString()});
    std::vector<TmuxPane> panes;
    if (!r.ok) {
        // No server means no panes, so this is an empty list and not a failure. An empty optional
        // therefore means that tmux could not be asked or refused.
        if (isNoServer(r.error))
            return panes;
        if (error)
            *error = r.error;
        return std::nullopt;
    }
    // A line that does not parse (a path holding a line break, say) is skipped.
    for (const QString &line : QString::fromUtf8(r.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (auto pane = parsePaneLine(line))
            panes.push_back(std::move(*pane));
    }
    return panes;
}

std::optional<TmuxPane> TmuxClient::pane(const QString &paneId, QString *error) const
{
    // Checked before it becomes a target, because tmux would also accept session and window names
    // there.
    if (!isPaneId(paneId)) {
        if (error)
            *error = QStringLiteral("invalid pane id");
        return std::nullopt;
    }
    const Result r = run({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), paneId,
                          paneFormatString()});
    if (!r.ok) {
        if (error)
            *error = m_binary.isEmpty() ? r.error : QStringLiteral("pane not found: %1").arg(paneId);
        return std::nullopt;
    }
    // Trimming takes off the line end but not a trailing unit separator, which Qt does not count
    // as a space, so an empty last field still counts towards the 20.
    auto parsed = parsePaneLine(QString::fromUtf8(r.output).trimmed());
    // The id in the reply is compared too, so an answer about another pane counts as not found.
    if (!parsed || parsed->paneId != paneId) {
        if (error)
            *error = QStringLiteral("pane not found: %1").arg(paneId);
        return std::nullopt;
    }
    return parsed;
}

std::optional<QString> TmuxClient::paneFormat(const QString &paneId, const QString &format, QString *error) const
{
    if (!isPaneId(paneId)) {
        if (error)
            *error = QStringLiteral("invalid pane id");
        return std::nullopt;
    }
    // tmux expands the format, so literal text inside it has to pass through formatLiteral()
    // first.
    const Result r = run({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), paneId, format});
    if (!r.ok) {
        if (error)
            *error = QStringLiteral("pane not found: %1").arg(paneId);
        return std::nullopt;
    }
    QString out = QString::fromUtf8(r.output);
    // Only the one line end that tmux adds is removed; spaces and further line breaks belong to
    // the value and stay.
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}
