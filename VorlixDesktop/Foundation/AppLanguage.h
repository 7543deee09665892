#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The user's choice of interface language: follow the system's language list,
// or one of the five languages the app ships. The raw value is what the
// preferences store keeps.
class AppLanguage {
public:
    enum Case : quint8 { system, english, chineseSimplified, japanese, korean, german };

    constexpr AppLanguage(Case value = system) : m_case(value) {}
    constexpr operator Case() const { return m_case; }

    // The choices in picker order.
    static QList<AppLanguage> allCases();
    // The choice whose raw value is exactly `rawValue`, or none.
    static std::optional<AppLanguage> fromRawValue(const QString &rawValue);

    // "system", "en", "zh-Hans", "ja", "ko", "de".
    QString rawValue() const;
    QString id() const { return rawValue(); }
    // The name the language picker shows ("System Default", "English", "简体中文", ...).
    QString displayName() const;

    // The supported language that best serves an ordered list of preferred
    // language tags (BCP 47 or POSIX form): the first preference whose base
    // language is supported wins, a region or script subtag falls back to its
    // base code, and Chinese needs the simplified script (stated or implied
    // by the region). Nothing matching gives English; never returns `system`.
    static AppLanguage resolvedSystemLanguage(const QStringList &preferredLanguages);

private:
    Case m_case;
};
