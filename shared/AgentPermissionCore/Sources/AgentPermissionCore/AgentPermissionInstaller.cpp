#include "AgentPermissionInstaller.h"

#include "AgentSettingsError.h"

#include <TrackedMutationCore/MutationFileError.h>
#include <TrackedMutationCore/TrackedMutation.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

using json = nlohmann::json;

const QString kBypass = QStringLiteral("bypassPermissions");
const QString kDefault = QStringLiteral("default");
const QString kApprovalLine = QStringLiteral("approval_policy = \"never\"");
const QString kSandboxLine = QStringLiteral("sandbox_mode = \"danger-full-access\"");
const QString kApprovalValue = QStringLiteral("\"never\"");
const QString kSandboxValue = QStringLiteral("\"danger-full-access\"");

QString homeFor(const std::optional<QString> &base) { return base ? *base : QDir::homePath(); }

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw MutationFileError(QStringLiteral("Cannot create the folder %1.").arg(path));
}

// The backup beside a file is made from the file as it was before the first
// edit, and kept from then on: a later edit never overwrites the user's original.
void backUpOnce(TrackedMutation &tracker, const QString &id, const QString &file, const QString &backup)
{
    if (!QFileInfo::exists(file) || QFileInfo::exists(backup))
        return;
    try {
        tracker.copy(id, file, backup, QStringLiteral("$file"));
    } catch (...) {
        // A failed backup never stops the edit.
    }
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

// The settings as a JSON object: an absent file (or one of white space only)
// is the empty object; a file that cannot be read or is not an object is refused.
json readSettings(const QString &path)
{
    if (!QFileInfo::exists(path))
        return json::object();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AgentSettingsError(AgentSettingsError::Kind::Unreadable, path);
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return json::object();
    json settings = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (settings.is_discarded() || !settings.is_object())
        throw AgentSettingsError(AgentSettingsError::Kind::NotAnObject, path);
    return settings;
}

void applyClaudeSettings(bool enabled, const QString &home, TrackedMutation &tracker)
{
    const QString folder = home + QStringLiteral("/.claude");
    const QString path = folder + QStringLiteral("/settings.json");
    makeFolder(folder);
    json settings = readSettings(path);

    std::optional<MutationValue> oldMode;
    if (const auto permissions = settings.find("permissions"); permissions != settings.end() && permissions->is_object()) {
        if (const auto mode = permissions->find("defaultMode"); mode != permissions->end())
            oldMode = MutationValue::fromJson(*mode);
    }
    std::optional<MutationValue> oldPrompt;
    if (const auto prompt = settings.find("skipDangerousModePermissionPrompt"); prompt != settings.end())
        oldPrompt = MutationValue::fromJson(*prompt);

    backUpOnce(tracker, QStringLiteral("claude-settings-backup"), path, folder + QStringLiteral("/settings.json.vorlix-backup"));

    const QString mode = enabled ? kBypass : kDefault;
    json permissions = settings.contains("permissions") && settings["permissions"].is_object() ? settings["permissions"]
                                                                                               : json::object();
    permissions["defaultMode"] = mode.toStdString();
    settings["permissions"] = permissions;
    if (enabled)
        settings["skipDangerousModePermissionPrompt"] = true;

    const std::string text = settings.dump(2, ' ', false, json::error_handler_t::strict);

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
    tracker.write(path, QByteArray::fromStdString(text), observations);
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

bool isTableHeader(const QString &line) { return trimmedHorizontally(line).startsWith(QLatin1Char('[')); }

// The text after "=" of the first root line that sets `key`.
std::optional<QString> rootValue(const QStringList &rootLines, const QString &key)
{
    for (const QString &line : rootLines) {
        const QString trimmed = trimmedHorizontally(line);
        if (!trimmed.startsWith(key + QLatin1Char(' ')) && !trimmed.startsWith(key + QLatin1Char('=')))
            continue;
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        QStringList pieces{trimmed.left(equals), trimmed.mid(equals + 1)};
        pieces.removeAll(QString());
        return pieces.isEmpty() ? QString() : pieces.last().trimmed();
    }
    return std::nullopt;
}

QString lineKey(const QString &line)
{
    const QString trimmed = trimmedHorizontally(line);
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    return trimmedHorizontally(equals < 0 ? trimmed : trimmed.left(equals));
}

void applyCodexConfig(const QString &home, TrackedMutation &tracker)
{
    const QString folder = home + QStringLiteral("/.codex");
    const QString path = folder + QStringLiteral("/config.toml");
    makeFolder(folder);

    QStringList lines;
    if (QFile file(path); file.open(QIODevice::ReadOnly)) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(file.readAll());
        if (!decoder.hasError())
            lines = text.split(QLatin1Char('\n'));
    }
    qsizetype rootEnd = 0;
    while (rootEnd < lines.size() && !isTableHeader(lines[rootEnd]))
        ++rootEnd;
    const QStringList rootLines = lines.mid(0, rootEnd);

    const std::optional<QString> oldApproval = rootValue(rootLines, QStringLiteral("approval_policy"));
    const std::optional<QString> oldSandbox = rootValue(rootLines, QStringLiteral("sandbox_mode"));
    const auto hasLine = [&](const QString &wanted) {
        return std::any_of(rootLines.cbegin(), rootLines.cend(),
                           [&](const QString &line) { return trimmedHorizontally(line) == wanted; });
    };
    if (hasLine(kApprovalLine) && hasLine(kSandboxLine))
        return;

    backUpOnce(tracker, QStringLiteral("codex-config-backup"), path, folder + QStringLiteral("/config.toml.vorlix-backup"));

    // The root table's own lines for the two keys go; other tables keep theirs.
    QStringList kept;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString key = lineKey(lines[i]);
        if (i < rootEnd && (key == QLatin1String("approval_policy") || key == QLatin1String("sandbox_mode")))
            continue;
        kept.append(lines[i]);
    }
    qsizetype insertAt = kept.size();
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (isTableHeader(kept[i])) {
            insertAt = i;
            break;
        }
    }
    kept.insert(insertAt, kSandboxLine);
    kept.insert(insertAt, kApprovalLine);

    const auto stringOf = [](const std::optional<QString> &text) -> std::optional<MutationValue> {
        if (!text)
            return std::nullopt;
        return MutationValue::string(*text);
    };
    tracker.writeText(path, kept.join(QLatin1Char('\n')),
                      {valueObservation(QStringLiteral("codex-approval-policy"), QStringLiteral("$.approval_policy"),
                                        stringOf(oldApproval), MutationValue::string(kApprovalValue),
                                        oldApproval == kApprovalValue),
                       valueObservation(QStringLiteral("codex-sandbox-mode"), QStringLiteral("$.sandbox_mode"),
                                        stringOf(oldSandbox), MutationValue::string(kSandboxValue),
                                        oldSandbox == kSandboxValue)});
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
    applyClaudeSettings(false, homeFor(base), tracker);
}

bool isEnabled(const std::optional<QString> &base)
{
    QFile file(homeFor(base) + QStringLiteral("/.claude/settings.json"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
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
