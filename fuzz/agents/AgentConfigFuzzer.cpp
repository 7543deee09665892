// The agents' configuration files as the permission switch reads and
// rewrites them, in a private home: the first byte picks the file (even:
// Claude Code's ".claude/settings.json", odd: Codex's ".codex/config.toml"),
// the rest is its content. The switch is turned on (and, for the settings,
// read and turned off again).
//
// Checked besides the sanitizers: a file that cannot be taken apart is
// refused with the agents' settings error and left byte for byte as it was;
// once the switch is on, the settings say so and the configuration reads as
// TOML with the two permission lines in its root table.
#include "FuzzHome.h"

#include <AgentPermissionCore/AgentPermissionInstaller.h>
#include <AgentPermissionCore/AgentSettingsError.h>
#include <WireCore/TomlRootTable.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const QString base = FuzzHome::instance().path(QStringLiteral("agents"));
    QDir(base).removeRecursively();
    const bool codex = (data[0] & 1) != 0;
    const QString folder = base + (codex ? QStringLiteral("/.codex") : QStringLiteral("/.claude"));
    const QString path = folder + (codex ? QStringLiteral("/config.toml") : QStringLiteral("/settings.json"));
    if (!QDir().mkpath(folder))
        std::abort();
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    FuzzHome::write(path, bytes);

    try {
        AgentPermissionInstaller::ensureEnabled(base);
    } catch (const AgentSettingsError &) {
        if (contents(path) != bytes)
            std::abort();
        return 0;
    }
    if (!AgentPermissionInstaller::isEnabled(base))
        std::abort();
    if (codex) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(contents(path));
        const std::optional<TomlRootTable> table = TomlRootTable::parse(text);
        if (decoder.hasError() || !table)
            std::abort();
        const auto approval = table->entry(QStringLiteral("approval_policy"));
        const auto sandbox = table->entry(QStringLiteral("sandbox_mode"));
        if (!approval || approval->valueText != QLatin1String("\"never\"") || !sandbox
            || sandbox->valueText != QLatin1String("\"danger-full-access\""))
            std::abort();
    } else {
        AgentPermissionInstaller::disable(base);
        if (AgentPermissionInstaller::isEnabled(base))
            std::abort();
    }
    return 0;
}
