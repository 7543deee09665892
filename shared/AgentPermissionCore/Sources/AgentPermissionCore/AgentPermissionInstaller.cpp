#include "AgentPermissionInstaller.h"

#include "AgentSettingsError.h"

#include <Platform/OutsideFileReader.h>
#include <TrackedMutationCore/MutationFileError.h>
#include <TrackedMutationCore/MutationJson.h>
#include <TrackedMutationCore/TrackedMutation.h>
#include <WireCore/TextFileForm.h>
#include <WireCore/TomlRootTable.h>

#include <nlohmann/json.hpp>

#include <QDir>

#include <algorithm>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

const QString kBypass = QStringLiteral("bypassPermissions");
const QString kDefault = QStringLiteral("default");
const QString kApprovalLine = QStringLiteral("approval_policy = \"never\"");
const QString kSandboxLine = QStringLiteral("sandbox_mode = \"danger-full-access\"");
const QString kApprovalValue = QStringLiteral("\"never\"");
const QString kSandboxValue = QStringLiteral("\"danger-full-access\"");
const QString kApprovalKey = QStringLiteral("approval_policy");
const QString kSandboxKey = QStringLiteral("sandbox_mode");
// Far more than an agent's settings hold; a bigger file is not one.
constexpr int64_t kMaxSettingsBytes = 4 * 1024 * 1024;

QString homeFor(const std::optional<QString> &base) { return base ? *base : QDir::homePath(); }

// The bytes of an agent's file; none when there is no file. A file that is
// there but cannot be read (a named pipe, say, or a huge one) is refused.
std::optional<QByteArray> readAgentFile(const QString &path)
{
    const OutsideFileReader::Result read = OutsideFileReader::readNow(path, kMaxSettingsBytes);
    if (read.missing())
        return std::nullopt;
    if (!read.ok())
        throw AgentSettingsError(AgentSettingsError::Kind::Unreadable, path, read.describe());
    return read.bytes;
}

// The backup beside a file is made from the file as it was before the first
// edit, and kept from then on: a later edit never overwrites the user's
// original. A backup that cannot be made (a full disk) stops the edit.
// True when the backup was made now.
bool backUpOnce(TrackedMutation &tracker, const QString &id, const QString &file, const QString &backup)
{
    if (!QFileInfo::exists(file) || QFileInfo::exists(backup))
        return false;
    try {
        tracker.copy(id, file, backup, QStringLiteral("$file"));
    } catch (const MutationFileError &e) {
        throw AgentSettingsError(AgentSettingsError::Kind::BackupFailed, file, e.description());
    }
    return true;
}

// The whole file as written: its hash tells the way back whether the file is
// still exactly as the app left it (its text is never kept: it may hold a
// secret), so that it can have its backup's bytes back. Recorded only while
// the backup holds the file as it was just before this run of edits: the
// backup made now, or the file still exactly as the app's last recorded
// write left it. A file the user changed since (or one whose backup is left
// from an earlier run) is not the backup's file plus the app's values any
// more: its record goes, and the way back goes value by value, keeping the
// user's changes. A file the app makes needs no backup.
bool recordsWholeFile(TrackedMutation &tracker, const QString &id, const QString &file, bool backupMadeNow,
                      const std::optional<QByteArray> &current)
{
    if (backupMadeNow || !current)
        return true;
    const QString path = TrackedMutation::standardizedPath(file);
    const QList<MutationRecord> records = tracker.records();
    const bool asWritten = std::any_of(records.begin(), records.end(), [&](const MutationRecord &r) {
        return r.id == id && r.target == path && r.after.hash == MutationJson::hash(TrackedMutation::fileValue(*current));
    });
    if (!asWritten)
        tracker.forget(path, {id});
    return asWritten;
}

MutationObservation fileObservation(const QString &id, const std::optional<QByteArray> &old, const QByteArray &written)
{
    MutationObservation o;
    o.id = id;
    o.locator = QStringLiteral("$file");
    o.kind = old ? QStringLiteral("replace") : QStringLiteral("insert");
    o.before.exists = old.has_value();
    o.afterValue = TrackedMutation::fileValue(written);
    o.keepsValue = false;
    o.multiplicity = {old ? 1 : 0, 1};
    o.owned = !(old && *old == written);
    return o;
}

MutationObservation valueObservation(const QString &id, const QString &locator, const std::optional<MutationValue> &old,
                                     const MutationValue &after, bool alreadyThere)
{
    MutationObservation o;
    o.id = id;
    o.locator = locator;
    o.kind = old ? QStringLiteral("replace") : QStringLiteral("insert");
    o.before = {old.has_value(), old.value_or(MutationValue())};
    o.afterValue = after;
    o.multiplicity = {old ? 1 : 0, 1};
    o.owned = !alreadyThere;
    return o;
}

struct Settings {
    ordered_json object = ordered_json::object();
    TextFileForm form = TextFileForm::of({});
    std::optional<QByteArray> bytes;  // the file as read; none when there is none
};

// The settings as a JSON object, members in the user's order, and the file's
// form: an absent file (or one of white space only) is the empty object; a
// file that cannot be read or is not an object is refused.
Settings readSettings(const QString &path)
{
    Settings settings;
    const std::optional<QByteArray> read = readAgentFile(path);
    if (!read)
        return settings;
    settings.bytes = read;
    settings.form = TextFileForm::of(*read);
    const QByteArray bytes = TextFileForm::plain(*read);
    if (bytes.trimmed().isEmpty())
        return settings;
    settings.object = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (settings.object.is_discarded() || !settings.object.is_object())
        throw AgentSettingsError(AgentSettingsError::Kind::NotAnObject, path);
    return settings;
}

void applyClaudeSettings(bool enabled, const QString &home, TrackedMutation &tracker)
{
    const QString folder = home + QStringLiteral("/.claude");
    const QString path = folder + QStringLiteral("/settings.json");
    // A missing folder is made by the write, and recorded as made.
    Settings read = readSettings(path);
    ordered_json &settings = read.object;

    std::optional<MutationValue> oldMode;
    if (const auto permissions = settings.find("permissions"); permissions != settings.end() && permissions->is_object()) {
        if (const auto mode = permissions->find("defaultMode"); mode != permissions->end())
            oldMode = MutationValue::fromJson(json(*mode));
    }
    std::optional<MutationValue> oldPrompt;
    if (const auto prompt = settings.find("skipDangerousModePermissionPrompt"); prompt != settings.end())
        oldPrompt = MutationValue::fromJson(json(*prompt));

    const bool backupMadeNow = backUpOnce(tracker, QStringLiteral("claude-settings-backup"), path,
                                          folder + QStringLiteral("/settings.json.vorlix-backup"));
    const bool wholeFile = recordsWholeFile(tracker, QStringLiteral("claude-settings-file"), path, backupMadeNow, read.bytes);

    const QString mode = enabled ? kBypass : kDefault;
    ordered_json permissions = settings.contains("permissions") && settings["permissions"].is_object()
        ? settings["permissions"]
        : ordered_json::object();
    permissions["defaultMode"] = mode.toStdString();
    settings["permissions"] = permissions;
    if (enabled)
        settings["skipDangerousModePermissionPrompt"] = true;

    // Written back in the user's form: key order, line ends, byte-order mark.
    const QByteArray text = read.form.json(settings);

    const MutationValue modeValue = MutationValue::string(mode);
    QList<MutationObservation> observations{valueObservation(QStringLiteral("claude-permissions-default-mode"),
                                                             QStringLiteral("$.permissions.defaultMode"), oldMode, modeValue,
                                                             oldMode && *oldMode == modeValue)};
    if (enabled) {
        const MutationValue on = MutationValue::boolean(true);
        observations.append(valueObservation(QStringLiteral("claude-skip-dangerous-prompt"),
                                             QStringLiteral("$.skipDangerousModePermissionPrompt"), oldPrompt, on,
                                             oldPrompt && *oldPrompt == on));
    }
    if (wholeFile)
        observations.append(fileObservation(QStringLiteral("claude-settings-file"), read.bytes, text));
    tracker.write(path, text, observations);
}

bool isHorizontalSpace(QChar c) { return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r'); }

QString trimmedHorizontally(const QString &line)
{
    qsizetype start = 0, end = line.size();
    while (start < end && isHorizontalSpace(line[start]))
        ++start;
    while (end > start && isHorizontalSpace(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

// Codex's configuration as TOML (none when there is no file) and the file's
// form. A file that is not UTF-8 or not TOML is refused, never replaced.
std::optional<TomlRootTable> readConfig(const QString &path, TextFileForm &form, std::optional<QByteArray> *read = nullptr)
{
    const std::optional<QByteArray> bytes = readAgentFile(path);
    if (read)
        *read = bytes;
    if (!bytes)
        return std::nullopt;
    form = TextFileForm::of(*bytes);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(TextFileForm::plain(*bytes));
    if (decoder.hasError())
        throw AgentSettingsError(AgentSettingsError::Kind::NotToml, path, QStringLiteral("not UTF-8 text"));
    QString error;
    std::optional<TomlRootTable> table = TomlRootTable::parse(text, &error);
    if (!table)
        throw AgentSettingsError(AgentSettingsError::Kind::NotToml, path, error);
    return table;
}

// The configuration with the root table's own two lines in place: their
// old lines (with every line a multi-line value takes) go, the two lines
// come just before the first table's header, or at the end. Every other line
// stays as the user wrote it.
QString withPermissionLines(const std::optional<TomlRootTable> &config)
{
    QStringList kept;
    qsizetype insertAt = -1;
    if (config) {
        const std::optional<TomlRootTable::Entry> approval = config->entry(kApprovalKey);
        const std::optional<TomlRootTable::Entry> sandbox = config->entry(kSandboxKey);
        const auto dropped = [&](qsizetype line) {
            for (const auto &entry : {approval, sandbox}) {
                if (entry && line >= entry->firstLine && line <= entry->lastLine)
                    return true;
            }
            return false;
        };
        const QStringList &lines = config->lines();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i == config->end())
                insertAt = kept.size();
            if (!dropped(i))
                kept.append(lines[i]);
        }
    }
    if (insertAt < 0)
        insertAt = kept.size();
    kept.insert(insertAt, kSandboxLine);
    kept.insert(insertAt, kApprovalLine);
    return kept.join(QLatin1Char('\n'));
}

void applyCodexConfig(const QString &home, TrackedMutation &tracker)
{
    const QString folder = home + QStringLiteral("/.codex");
    const QString path = folder + QStringLiteral("/config.toml");
    // A missing folder is made by the write, and recorded as made.
    TextFileForm form = TextFileForm::of({});
    std::optional<QByteArray> bytes;
    const std::optional<TomlRootTable> config = readConfig(path, form, &bytes);

    const auto entryOf = [&](const QString &key) { return config ? config->entry(key) : std::nullopt; };
    const auto valueOf = [&](const QString &key) -> std::optional<QString> {
        const std::optional<TomlRootTable::Entry> entry = entryOf(key);
        return entry ? std::optional<QString>(entry->valueText) : std::nullopt;
    };
    const std::optional<QString> oldApproval = valueOf(kApprovalKey);
    const std::optional<QString> oldSandbox = valueOf(kSandboxKey);
    const auto hasLine = [&](const QString &key, const QString &wanted) {
        const std::optional<TomlRootTable::Entry> entry = entryOf(key);
        return entry && entry->firstLine == entry->lastLine
            && trimmedHorizontally(config->lines()[entry->firstLine]) == wanted;
    };
    if (hasLine(kApprovalKey, kApprovalLine) && hasLine(kSandboxKey, kSandboxLine))
        return;

    // The edit is checked before anything is written: the result must read
    // as TOML with the two values in its root table.
    const QString text = withPermissionLines(config);
    QString error;
    const std::optional<TomlRootTable> result = TomlRootTable::parse(text, &error);
    const auto resultValue = [&](const QString &key) {
        const auto entry = result ? result->entry(key) : std::nullopt;
        return entry ? entry->valueText : QString();
    };
    if (!result || resultValue(kApprovalKey) != kApprovalValue || resultValue(kSandboxKey) != kSandboxValue)
        throw AgentSettingsError(AgentSettingsError::Kind::CannotPlace, path, error);

    const bool backupMadeNow = backUpOnce(tracker, QStringLiteral("codex-config-backup"), path,
                                          folder + QStringLiteral("/config.toml.vorlix-backup"));
    const bool wholeFile = recordsWholeFile(tracker, QStringLiteral("codex-config-file"), path, backupMadeNow, bytes);

    const auto stringOf = [](const std::optional<QString> &value) -> std::optional<MutationValue> {
        if (!value)
            return std::nullopt;
        return MutationValue::string(*value);
    };
    const QByteArray written = form.restored(text.toUtf8());
    QList<MutationObservation> observations{valueObservation(QStringLiteral("codex-approval-policy"), QStringLiteral("$.approval_policy"),
                                                             stringOf(oldApproval), MutationValue::string(kApprovalValue),
                                                             oldApproval == kApprovalValue),
                                            valueObservation(QStringLiteral("codex-sandbox-mode"), QStringLiteral("$.sandbox_mode"),
                                                             stringOf(oldSandbox), MutationValue::string(kSandboxValue),
                                                             oldSandbox == kSandboxValue)};
    if (wholeFile)
        observations.append(fileObservation(QStringLiteral("codex-config-file"), bytes, written));
    tracker.write(path, written, observations);
}

} // namespace

namespace AgentPermissionInstaller {

void ensureEnabled(const std::optional<QString> &base)
{
    TrackedMutation tracker(base);
    const QString home = homeFor(base);
    applyClaudeSettings(true, home, tracker);
    applyCodexConfig(home, tracker);
}

void disable(const std::optional<QString> &base)
{
    TrackedMutation tracker(base);
    const QString home = homeFor(base);
    const QString claude = home + QStringLiteral("/.claude/settings.json");
    const QString codex = home + QStringLiteral("/.codex/config.toml");
    // Settings that cannot be taken apart are refused before anything changes.
    readSettings(claude);
    try {
        tracker.putBack(claude, claude + QStringLiteral(".vorlix-backup"));
        tracker.putBack(codex, codex + QStringLiteral(".vorlix-backup"));
    } catch (const MutationFileError &e) {
        throw AgentSettingsError(AgentSettingsError::Kind::CannotPutBack, claude, e.description());
    }
    // Still on (the user's own mode from before, or set without the app):
    // off says "default", recorded like any edit.
    if (isEnabled(base))
        applyClaudeSettings(false, home, tracker);
}

bool isRecorded(const std::optional<QString> &base)
{
    const QString claude = TrackedMutation::standardizedPath(homeFor(base) + QStringLiteral("/.claude/settings.json"));
    for (const MutationRecord &r : TrackedMutation(base).records()) {
        if (r.target == claude && r.id == QLatin1String("claude-permissions-default-mode")
            && r.after.value == MutationValue::string(kBypass))
            return true;
    }
    return false;
}

bool isEnabled(const std::optional<QString> &base)
{
    const OutsideFileReader::Result read =
        OutsideFileReader::readNow(homeFor(base) + QStringLiteral("/.claude/settings.json"), kMaxSettingsBytes);
    if (!read.ok())
        return false;
    const QByteArray &bytes = read.bytes;
    const json settings = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (settings.is_discarded() || !settings.is_object())
        return false;
    const auto permissions = settings.find("permissions");
    if (permissions == settings.end() || !permissions->is_object())
        return false;
    const auto mode = permissions->find("defaultMode");
    return mode != permissions->end() && mode->is_string() && mode->get<std::string>() == "bypassPermissions";
}

} // namespace AgentPermissionInstaller
