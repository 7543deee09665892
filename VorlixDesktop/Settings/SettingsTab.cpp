/*
 * Keeps the tab names in one fixed list that gives both their order and the accepted values, and
 * derives title keys and sections from a raw value by string comparison. A new tab needs an entry
 * in that list and a branch in sections(), or it appears with no sections.
 */
#include "SettingsTab.h"

const QStringList &SettingsTab::allCases()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QStringList cases{QStringLiteral("general"), QStringLiteral("agents"), QStringLiteral("storage"),
                                   QStringLiteral("advanced")};
    return cases;
}

std::optional<QString> SettingsTab::fromRawValue(const QString &raw)
{
    if (allCases().contains(raw))
        return raw;
    return std::nullopt;
}

QString SettingsTab::titleKey(const QString &raw) { return QStringLiteral("macos.settings.tab.") + raw; }

QStringList SettingsTab::sections(const QString &raw)
{
    if (raw == QLatin1String("general"))
        return {QStringLiteral("appearance"), QStringLiteral("launch-at-login"), QStringLiteral("language"),
                QStringLiteral("version"), QStringLiteral("updates")};
    if (raw == QLatin1String("agents"))
        return {QStringLiteral("routing")};
    if (raw == QLatin1String("storage"))
        return {QStringLiteral("storage")};
    if (raw == QLatin1String("advanced"))
        return {QStringLiteral("tmux-source"), QStringLiteral("diagnostics"), QStringLiteral("uninstall")};
    return {};
}
