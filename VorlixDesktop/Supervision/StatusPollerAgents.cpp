/*
 * Answers questions about coding agents on this machine: whether one is installed or running,
 * whether the daemon is serving, and what quitting would interrupt. The user's own agent binary
 * lives as the "custom" entry of a JSON agent list; saving reads that list, merges the entry in
 * and writes the whole file back, and binary detection reads the same entry first. The methods
 * work from their arguments, files and child processes, not from the poller's fields. Input that
 * can't be read or parsed mostly ends in "no" or an empty result, while saving reports an error
 * text.
 */
#include "StatusPoller.h"

#include <DaemonProvisionCore/ToolText.h>

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <MacReadinessCore/MacReadinessProbe.h>
#include <MacReadinessCore/SafePathProbe.h>
#include <Platform/AtomicFileWriter.h>
#include <Platform/ProcessRunner.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;
using OrderedJson = nlohmann::ordered_json;

namespace {

// Compared with a whole lower-cased pane command, so entries must be lower case, and "gemini" does
// not cover "gemini-cli".
const QStringList knownAgentProcesses{QStringLiteral("claude"), QStringLiteral("cursor-agent"),
                                      QStringLiteral("codex"), QStringLiteral("gemini"), QStringLiteral("gemini-cli")};

// Accepts a list only if the root is an object whose "agents" is an array of objects; one stray
// element rejects the whole document. Callers rely on this to index "agents" and call find on its
// entries unchecked. An entry's own fields are not validated here.
std::optional<OrderedJson> parseAgentList(const QByteArray &bytes)
{
    // The final false turns parse exceptions off, so malformed text comes back as a discarded
    // value.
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

} // namespace

QString StatusPoller::agentListPath() { return VorlixIdentity::resolveHome() + QStringLiteral("/agent-cli.json"); }

std::optional<QString> StatusPoller::parseCustomAgentBinaryPath(const QByteArray &jsonData)
{
    const auto document = parseAgentList(jsonData);
    if (!document)
        return std::nullopt;
    for (const auto &entry : (*document)["agents"]) {
        const auto id = entry.find("id");
        if (id == entry.end() || !id->is_string() || id->get<std::string>() != "custom")
            continue;
        // A "custom" entry with a missing, non-string or empty binary is passed over, and the
        // search goes on to later entries.
        const auto binary = entry.find("binary");
        if (binary != entry.end() && binary->is_string() && !binary->get<std::string>().empty())
            return QString::fromStdString(binary->get<std::string>());
    }
    return std::nullopt;
}

// Builds the new file text without touching the disk. Absent or blank content starts a fresh list;
// otherwise the other top-level keys and other agents stay in order. Old "custom" entries are
// dropped and one new one is appended, so agents a, custom, b become a, b, custom. Extra fields on
// the old entry are lost.
std::optional<QByteArray> StatusPoller::mergingCustomAgentBinaryPath(const QString &path,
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
    // dump throws on strings that are not valid UTF-8, which the parser or a path could otherwise
    // carry this far.
    try {
        return QByteArray::fromStdString(document.dump(2)) + '\n';
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

bool StatusPoller::saveCustomAgentBinaryPath(const QString &path, QString *error)
{
    const QString file = agentListPath();
    std::optional<QByteArray> existing;
    // An existing file that can't be opened stops the save; treating it as absent would replace
    // the user's other agents.
    if (QFile f(file); f.exists()) {
        if (!f.open(QIODevice::ReadOnly)) {
            if (error)
                *error = f.errorString();
            return false;
        }
        existing = f.readAll();
    }
    const auto merged = mergingCustomAgentBinaryPath(path, existing);
    if (!merged) {
        if (error)
            *error = QStringLiteral("%1 is not an agent list; it was left unchanged.").arg(file);
        return false;
    }
    const AtomicFileWriter::Result written = AtomicFileWriter::write(file, *merged, 0600, 0700);
    if (!written && error)
        *error = written.errorText;
    return written.ok;
}

bool StatusPoller::detectAgentBinary(const QString &home)
{
    QFile list(agentListPath());
    if (list.open(QIODevice::ReadOnly)) {
        const auto custom = parseCustomAgentBinaryPath(list.readAll());
        // A saved path that no longer names an executable file is no failure: detection falls
        // through to the known agents.
        if (custom && QFileInfo(*custom).isFile() && SafePathProbe::isExecutable(*custom))
            return true;
    }
    for (const auto &candidate : MacReadinessProbe::agentCliCandidates()) {
        for (const QString &bin : candidate.bins) {
            // The directory check comes first, so the PATH lookup runs only for a name it missed.
            if (SafePathProbe::existsInCandidateDirs(bin, home) || SafePathProbe::onPathViaWhich(bin, home, 2.0))
                return true;
        }
    }
    return false;
}

bool StatusPoller::detectAgentRunning(const QString &tmuxBin, const QString &home)
{
    QProcessEnvironment base;
    base.insert(QStringLiteral("HOME"), home);
    const std::optional<QString> appPath = qEnvironmentVariableIsSet("PATH")
        ? std::optional<QString>(qEnvironmentVariable("PATH"))
        : std::nullopt;
    base.insert(QStringLiteral("PATH"), SafePathProbe::augmentedPATH(home, appPath));
    ProcessRequest request;
    // env finds tmuxBin through the PATH built above. If tmux is missing, env still starts but
    // prints no pane list, so the answer is false through the empty output.
    request.program = QStringLiteral("/usr/bin/env");
    request.arguments = {tmuxBin, QStringLiteral("list-panes"), QStringLiteral("-a"), QStringLiteral("-F"),
                         QStringLiteral("#{pane_current_command}")};
    request.environment = DesktopIsolation::childEnvironment(base).toStringList();
    request.timeout = 10s;
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    if (result.outcome == ProcessResult::Outcome::FailedToStart)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(result.standardOutput);
    if (decoder.hasError())
        return false;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = ToolText::trimBlanks(raw).toLower();
        if (!line.isEmpty() && knownAgentProcesses.contains(line))
            return true;
    }
    return false;
}

// Allows a publish only for a non-empty path that differs from the last one published, while
// signed in. With nothing published yet, any non-empty path counts as new.
bool StatusPoller::shouldPublishAgentRoot(const std::optional<QString> &path,
                                          const std::optional<QString> &lastPublished, bool isAuthenticated)
{
    if (!path || path->isEmpty())
        return false;
    if (lastPublished && *lastPublished == *path)
        return false;
    return isAuthenticated;
}

bool StatusPoller::computeActiveServing(const QString &logPath)
{
    const auto tail = tailLog(logPath, 65536);
    if (!tail || tail->isEmpty())
        return false;
    // The tail may start inside a character: skip its continuation bytes.
    qsizetype start = 0;
    // A UTF-8 character has at most three continuation bytes, so three skips reach the next
    // character; without them the decoder would report an error and the whole tail would be
    // rejected.
    while (start < tail->size() && start < 3 && (uchar(tail->at(start)) & 0xC0) == 0x80)
        ++start;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(tail->mid(start));
    if (decoder.hasError())
        return false;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // A trailing newline yields an empty last element that uses one of the 50 places: 200 ended
    // lines split into 201 parts, and the last 49 real lines are searched.
    const QStringList kept = lines.mid(std::max<qsizetype>(0, lines.size() - 50));
    bool found = false;
    for (const QString &line : kept) {
        if (line.contains(QLatin1String("STORE-READ")) || line.contains(QLatin1String("focus-pane"))) {
            found = true;
            break;
        }
    }
    const QDateTime modified = QFileInfo(logPath).lastModified().toUTC();
    // Both conditions must hold: a marker in an old log doesn't count, nor does a fresh log
    // without one.
    const bool recent = modified.isValid() && modified.msecsTo(now) < 60000;
    return found && recent;
}

// Pane count outranks the busy flags: two pane objects give livePanes(2) either way. An empty
// array means no live work unless busy. Absent or malformed JSON, or an array with a non-object,
// leaves no count, which gives unknown rather than no live work when nothing is busy.
DaemonQuitWork StatusPoller::quitWork(const std::optional<QString> &panesJSON, bool hasAgentRunning,
                                      bool isActivelyServing)
{
    const bool busy = hasAgentRunning || isActivelyServing;
    std::optional<qsizetype> count;
    if (panesJSON) {
        const QByteArray bytes = panesJSON->toUtf8();
        const nlohmann::json document = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(),
                                                              nullptr, false);
        if (!document.is_discarded() && document.is_array()) {
            bool allObjects = true;
            for (const auto &e : document)
                allObjects = allObjects && e.is_object();
            if (allObjects)
                count = qsizetype(document.size());
        }
    }
    if (!count)
        return busy ? DaemonQuitWork::activeConnection() : DaemonQuitWork::unknown();
    if (*count > 0)
        return DaemonQuitWork::livePanes(int(*count));
    return busy ? DaemonQuitWork::activeConnection() : DaemonQuitWork::noLiveWork();
}
