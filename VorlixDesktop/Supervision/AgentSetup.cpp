/*
 * Finds out whether an agent is installed or running, and keeps the user's two choices: the
 * project folder and a custom agent binary. The static probes hold no object state, so a worker
 * thread can call them, while the object's part follows a file choice from the request to the
 * picked path. A picked binary is merged into the agent list that the binary probe reads first. A
 * picked folder is written to the agent root file and sent to the account, and the last path sent
 * successfully is remembered so that it isn't sent twice.
 */
#include "AgentSetup.h"

#include "RelayHealth.h"

#include <DaemonProvisionCore/ToolText.h>

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <MacReadinessCore/MacReadinessProbe.h>
#include <MacReadinessCore/SafePathProbe.h>
#include <MacReadinessCore/ToolLocations.h>
#include <Platform/AtomicFileWriter.h>
#include <Platform/ProcessRunner.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <Foundation/LanguageManager.h>
#include <Platform/OutsideFileReader.h>
#include <RelayClientCore/RelayClient.h>

#include <QDir>
#include <QPointer>
#include <QProcessEnvironment>

#include <cstdio>

#include <unistd.h>

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;
using OrderedJson = nlohmann::ordered_json;

namespace {

const QStringList knownAgentProcesses{QStringLiteral("claude"), QStringLiteral("cursor-agent"),
                                      QStringLiteral("codex"), QStringLiteral("gemini"), QStringLiteral("gemini-cli")};

// Parses without exceptions: malformed text comes back as discarded. A single entry that isn't an
// object rejects the whole list, so the callers can call find() on each entry unchecked.
std::optional<OrderedJson> parseAgentList(const QByteArray &bytes)
{
    OrderedJson document = OrderedJson::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    const auto agents = document.find("agents");
    if (agents == document.end() || !agents->is_array())
        return std::nullopt;
    for (const auto &entry : *agents) {
        if (!entry.is_object())
            return std::nullopt;
    }
    return document;
}

// The app's own PATH, none when it has none.
std::optional<QString> appSearchPath()
{
    return qEnvironmentVariableIsSet("PATH") ? std::optional<QString>(qEnvironmentVariable("PATH")) : std::nullopt;
}

} // namespace

QString AgentSetup::agentListPath() { return VorlixIdentity::resolveHome() + QStringLiteral("/agent-cli.json"); }

std::optional<QString> AgentSetup::parseCustomAgentBinaryPath(const QByteArray &jsonData)
{
    const auto document = parseAgentList(jsonData);
    if (!document)
        return std::nullopt;
    // A "custom" entry without a usable binary doesn't end the search; a later one may still
    // supply the path.
    for (const auto &entry : (*document)["agents"]) {
        const auto id = entry.find("id");
        if (id == entry.end() || !id->is_string() || id->get<std::string>() != "custom")
            continue;
        const auto binary = entry.find("binary");
        if (binary != entry.end() && binary->is_string() && !binary->get<std::string>().empty())
            return QString::fromStdString(binary->get<std::string>());
    }
    return std::nullopt;
}

// Returns the new file contents with one custom entry, placed last: agents a, custom, b become a,
// b, custom. Other entries and other top-level keys are kept, in their order. An absent or blank
// file starts a new list.
std::optional<QByteArray> AgentSetup::mergingCustomAgentBinaryPath(const QString &path,
                                                                     const std::optional<QByteArray> &existing)
{
    OrderedJson document = OrderedJson::object();
    OrderedJson agents = OrderedJson::array();
    if (existing && !existing->trimmed().isEmpty()) {
        // A file that is not an agent list is the user's: it is never overwritten.
        const auto parsed = parseAgentList(*existing);
        if (!parsed)
            return std::nullopt;
        document = *parsed;
        for (const auto &entry : (*parsed)["agents"]) {
            const auto id = entry.find("id");
            if (id != entry.end() && id->is_string() && id->get<std::string>() == "custom")
                continue;
            agents.push_back(entry);
        }
    }
    OrderedJson custom = OrderedJson::object();
    custom["id"] = "custom";
    custom["displayName"] = QFileInfo(path).fileName().toStdString();
    custom["enabled"] = true;
    custom["binary"] = path.toStdString();
    agents.push_back(custom);
    document["agents"] = agents;
    // dump() throws on a string that isn't valid UTF-8; the caller then gets nothing to write
    // instead of an exception.
    try {
        return QByteArray::fromStdString(document.dump(2)) + '\n';
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

bool AgentSetup::saveCustomAgentBinaryPath(const QString &path, QString *error)
{
    const QString file = agentListPath();
    std::optional<QByteArray> existing;
    // Only a missing file counts as no list. One that exists but can't be read stops the save,
    // since writing then would drop entries that were never seen.
    if (const OutsideFileReader::Result read = OutsideFileReader::readNow(file, 1024 * 1024); !read.missing()) {
        if (!read.ok()) {
            if (error)
                *error = read.describe();
            return false;
        }
        existing = read.bytes;
    }
    const auto merged = mergingCustomAgentBinaryPath(path, existing);
    if (!merged) {
        if (error)
            *error = LanguageManager::text(QStringLiteral("agents.error.not_agent_list"), {file});
        return false;
    }
    const AtomicFileWriter::Result written = AtomicFileWriter::write(file, *merged, 0600, 0700);
    if (!written && error)
        *error = written.errorText;
    return written.ok;
}

bool AgentSetup::detectAgentBinary(const QString &home)
{
    // The user's own binary comes first, but only while it is still an executable file; a stale
    // path falls through to the search for known names.
    if (const OutsideFileReader::Result list = OutsideFileReader::readNow(agentListPath(), 1024 * 1024); list.ok()) {
        const auto custom = parseCustomAgentBinaryPath(list.bytes);
        if (custom && QFileInfo(*custom).isFile() && SafePathProbe::isExecutable(*custom))
            return true;
    }
    // The search `which` would make, without a child per name; where a name was
    // found is remembered, so a poll looks at that one file again.
    static const QStringList names = [] {
        // Built once, on the first call that gets this far. Initialization of a local static is
        // thread-safe, so concurrent checks on pool threads may share it.
        QStringList all;
        for (const auto &candidate : MacReadinessProbe::agentCliCandidates())
            all += candidate.bins;
        return all;
    }();
    return ToolLocations::shared().find(names, ToolLocations::searchFolders(home, appSearchPath())).has_value();
}

// Asks tmux for the command of each pane and compares it with the known agent names. A missing
// server is the answer no; a failed start, a timeout, another error or unreadable output is
// returned as a problem. It blocks until tmux ends or the time limit passes, so it belongs on a
// worker thread.
AgentRunningCheck AgentSetup::detectAgentRunning(const QString &tmuxBin, const QString &home, ProcessRunner &runner)
{
    QProcessEnvironment base;
    base.insert(QStringLiteral("HOME"), home);
    const std::optional<QString> appPath = appSearchPath();
    base.insert(QStringLiteral("PATH"), SafePathProbe::augmentedPATH(home, appPath));
    // The user's own tmux servers live where their TMUX_TMPDIR says.
    if (const QString socketFolder = qEnvironmentVariable("TMUX_TMPDIR"); !socketFolder.isEmpty())
        base.insert(QStringLiteral("TMUX_TMPDIR"), socketFolder);
    // tmux is looked up in the folders /usr/bin/env would search (the augmented
    // PATH) and started itself: one process per check. One not found is started
    // as given, and fails to start.
    const QProcessEnvironment environment = DesktopIsolation::childEnvironment(base);
    // Without the default server's socket there is no server to ask, and no
    // agent runs in tmux: no process for that.
    const QString socketFolder = environment.value(QStringLiteral("TMUX_TMPDIR"), QStringLiteral("/tmp"));
    if (!QFileInfo::exists(socketFolder + QStringLiteral("/tmux-%1/default").arg(::getuid())))
        return AgentRunningCheck::answered(false);
    ProcessRequest request;
    request.program = (tmuxBin.contains(QLatin1Char('/'))
                           ? SafePathProbe::executablePathWithoutProcess(tmuxBin, home, appPath)
                           : ToolLocations::shared().find({tmuxBin}, ToolLocations::searchFolders(home, appPath)))
                          .value_or(tmuxBin);
    // -a covers the panes of all sessions, and the format prints one command name per line, which
    // the loop at the end relies on.
    request.arguments = {QStringLiteral("list-panes"), QStringLiteral("-a"), QStringLiteral("-F"),
                         QStringLiteral("#{pane_current_command}")};
    request.environment = environment.toStringList();
    request.timeout = agentCheckTimeLimit;
    const ProcessResult result = runner.run(request);
    switch (result.outcome) {
    case ProcessResult::Outcome::FailedToStart:
        return AgentRunningCheck::failed(QStringLiteral("agents.check.did_not_start"), {tmuxBin, result.errorText});
    case ProcessResult::Outcome::TimedOut:
        return AgentRunningCheck::failed(QStringLiteral("agents.check.timed_out"),
                                         {tmuxBin, QString::number(agentCheckTimeLimit.count())});
    // Other outcomes go on to the check below, where anything but a normal exit with code 0 is
    // examined by its error text.
    default:
        break;
    }
    QStringDecoder errorDecoder(QStringDecoder::Utf8);
    const QString errors = QString(errorDecoder(result.standardError)).trimmed();
    if (result.outcome != ProcessResult::Outcome::Exited || result.exitCode != 0) {
        // No tmux server (or no session) means no agent runs in tmux: an answer.
        if (errors.contains(QLatin1String("no server running")) || errors.contains(QLatin1String("error connecting"))
            || errors.contains(QLatin1String("no sessions")))
            return AgentRunningCheck::answered(false);
        // The detail is tmux's own message, cut to 300 characters, or the exit code when it
        // printed none.
        return AgentRunningCheck::failed(QStringLiteral("agents.check.failed"),
                                         {tmuxBin, errors.isEmpty() ? QString::number(result.exitCode) : errors.left(300)});
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(result.standardOutput);
    // Undecodable output can't be searched reliably, so it becomes a problem instead of a no.
    if (decoder.hasError())
        return AgentRunningCheck::failed(QStringLiteral("agents.check.unreadable"), {tmuxBin});
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = ToolText::trimBlanks(raw).toLower();
        // The whole name must match, ignoring case: "Claude" counts, "claude-helper" doesn't.
        if (!line.isEmpty() && knownAgentProcesses.contains(line))
            return AgentRunningCheck::answered(true);
    }
    return AgentRunningCheck::answered(false);
}

// Kept free of object state: the path must be present, differ from the last one published, and
// have a signed-in account to go to.
bool AgentSetup::shouldPublishAgentRoot(const std::optional<QString> &path,
                                          const std::optional<QString> &lastPublished, bool isAuthenticated)
{
    if (!path || path->isEmpty())
        return false;
    if (lastPublished && *lastPublished == *path)
        return false;
    return isAuthenticated;
}


// Linux has no Accessibility, Automation or Full Disk Access grants to ask
// the daemon for: only the agent root and the agent binary live here.

QString AgentSetup::agentRootFilePath()
{
    return VorlixIdentity::resolveHome() + QStringLiteral("/agent-root");
}

// Trimming removes the newline that applyFileChoice() writes after the path. Blank or undecodable
// contents count as no root, the same as an unreadable file.
std::optional<QString> AgentSetup::readAgentRoot()
{
    const OutsideFileReader::Result read = OutsideFileReader::readNow(agentRootFilePath(), 64 * 1024);
    if (!read.ok())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = QString(decoder(read.bytes)).trimmed();
    if (decoder.hasError() || text.isEmpty())
        return std::nullopt;
    return text;
}

AgentSetup::AgentSetup(RelayHealth &relayHealth, QObject *parent) : QObject(parent), m_relayHealth(relayHealth) {}

AgentSetup::~AgentSetup() = default;

void AgentSetup::setAgentRootPath(const std::optional<QString> &path)
{
    if (m_agentRootPath == path)
        return;
    m_agentRootPath = path;
    Q_EMIT agentRootPathChanged();
}

// Publishes even when the path is unchanged, because an earlier attempt may have failed or found
// nobody signed in.
void AgentSetup::refreshAgentRootPath()
{
    setAgentRootPath(readAgentRoot());
    publishAgentRootIfNeeded();
}

void AgentSetup::publishAgentRootIfNeeded()
{
    // Leaves early when there is nothing new, before the account client is asked for. A null
    // client counts as not signed in below, so putAgentRoot() is reached only with a client.
    if (!m_agentRootPath || m_agentRootPath->isEmpty() || m_agentRootPath == m_lastPublishedAgentRoot)
        return;
    const std::shared_ptr<const RelayClient> client = m_relayHealth.accountClient();
    if (!shouldPublishAgentRoot(m_agentRootPath, m_lastPublishedAgentRoot, client && client->isAuthenticated()))
        return;
    putAgentRoot(*m_agentRootPath);
}

// Takes the path by value because the coroutine outlives the caller's argument. Its shared pointer
// keeps the client alive until the request ends.
QCoro::Task<> AgentSetup::putAgentRoot(QString path)
{
    QPointer<AgentSetup> self(this);
    const std::shared_ptr<const RelayClient> client = m_relayHealth.accountClient();
    try {
        auto putting = client->putAgentRoot(path);
        co_await std::move(putting);
    } catch (const std::exception &error) {
        // Not recorded as published: the next refresh tries again.
        std::fprintf(stdout, "[agent-root] publish to /api/account/prefs failed: %s\n", error.what());
        std::fflush(stdout);
        co_return;
    }
    // Records the path that was sent, not the current one. If the root changed from A to B
    // meanwhile, recording A leaves B still due. The pointer is checked because the object may be
    // gone after the await.
    if (self)
        self->m_lastPublishedAgentRoot = path;
}

// Asking again for the choice already open emits nothing.
void AgentSetup::ask(FileChoice kind)
{
    if (m_fileChoice == kind)
        return;
    m_fileChoice = kind;
    Q_EMIT fileChoiceChanged();
}

void AgentSetup::chooseProjectFolder()
{
    ask(FileChoice::ProjectFolder);
}

void AgentSetup::chooseCustomAgentPath()
{
    ask(FileChoice::AgentBinary);
}

QString AgentSetup::fileChoiceTitle() const
{
    switch (m_fileChoice) {
    case FileChoice::ProjectFolder:
        return LanguageManager::text(QStringLiteral("checklist.action.chooseProjectFolder"));
    case FileChoice::AgentBinary:
        return LanguageManager::text(QStringLiteral("checklist.action.locateAgent"));
    case FileChoice::None:
        break;
    }
    return {};
}

void AgentSetup::completeFileChoice(const QUrl &picked)
{
    // Copied first, because ask(None) clears the member. The choice is closed before the path is
    // applied, so a second completion finds None and returns. An empty or non-local URL only
    // closes it.
    const FileChoice kind = m_fileChoice;
    if (kind == FileChoice::None)
        return;
    ask(FileChoice::None);
    if (picked.isLocalFile() && !picked.toLocalFile().isEmpty())
        applyFileChoice(kind, picked.toLocalFile());
}

void AgentSetup::applyFileChoice(FileChoice kind, const QString &path)
{
    if (kind == FileChoice::ProjectFolder) {
        AtomicFileWriter::ensureFolder(VorlixIdentity::resolveHome(), 0700);
        AtomicFileWriter::write(agentRootFilePath(), path.toUtf8() + '\n', 0644, 0700);
        // Updates the property directly from the picked path, without reading the file back, and
        // then offers it to the account.
        setAgentRootPath(path);
        publishAgentRootIfNeeded();
        return;
    }
    if (kind != FileChoice::AgentBinary)
        return;
    // The same two conditions detectAgentBinary() puts on a custom path, so a file it would pass
    // over is refused before it is recorded.
    if (!QFileInfo(path).isFile() || !SafePathProbe::isExecutable(path)) {
        Q_EMIT errorRaised(LanguageManager::text(QStringLiteral("checklist.row.agent.detail.locateNotExecutable")));
        return;
    }
    AtomicFileWriter::ensureFolder(VorlixIdentity::resolveHome(), 0700);
    QString error;
    // An agents file that is not an agent list is kept as it is, and the user told.
    if (!saveCustomAgentBinaryPath(path, &error))
        Q_EMIT errorRaised(LanguageManager::text(QStringLiteral("agents.error.record_tool"), {error}));
    Q_EMIT agentToolChanged();
}
