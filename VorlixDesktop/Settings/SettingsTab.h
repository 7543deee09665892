#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The settings page's tabs, in picker order. A tab's raw value is its name;
// its title is the text of "macos.settings.tab." followed by the raw value.
class SettingsTab {
public:
    static const QStringList &allCases();
    // Exactly one of the four raw values (case-sensitive, untrimmed), else none.
    static std::optional<QString> fromRawValue(const QString &raw);
    static QString titleKey(const QString &raw);
    // The sections a tab shows, top to bottom; none for an unknown tab.
    static QStringList sections(const QString &raw);
};
