/*
 * Holds the table of language choices and picks a supported language from the system's preference
 * list. The table drives the raw value, the display name and the picker order, while
 * matchPreference parses one tag at a time for resolvedSystemLanguage.
 */
#include "AppLanguage.h"

#include <algorithm>
#include <array>

namespace {

struct LanguageRow {
    AppLanguage::Case value;
    const char *rawValue;
    const char *displayName;  // UTF-8
};

// The order is the picker's order, and rowOf falls back to the first row, so system has to stay
// there.
constexpr std::array<LanguageRow, 6> kRows{{
    {AppLanguage::system, "system", "System Default"},
    {AppLanguage::english, "en", "English"},
    {AppLanguage::chineseSimplified, "zh-Hans", "简体中文"},
    {AppLanguage::japanese, "ja", "日本語"},
    {AppLanguage::korean, "ko", "한국어"},
    {AppLanguage::german, "de", "Deutsch"},
}};

const LanguageRow &rowOf(AppLanguage::Case value)
{
    for (const LanguageRow &row : kRows) {
        if (row.value == value)
            return row;
    }
    return kRows[0];
}

// Accepts lowercase ASCII only, so callers lowercase first; empty text is refused.
bool isAlpha(const QString &text)
{
    for (const QChar c : text) {
        if (!(c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            return false;
    }
    return !text.isEmpty();
}

bool isDigits(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return !text.isEmpty();
}

// The supported language one preference asks for, or none.
std::optional<AppLanguage> matchPreference(QString tag)
{
    // POSIX form "de_AT.UTF-8@euro" → "de-at".
    const auto cut = std::find_if(tag.cbegin(), tag.cend(), [](QChar c) { return c == u'.' || c == u'@'; });
    // Without a dot or an at sign, cut is the end and the whole tag is kept.
    tag.truncate(cut - tag.cbegin());
    tag = tag.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    const QStringList subtags = tag.split(QLatin1Char('-'));
    const QString language = subtags.value(0);
    if (!isAlpha(language) || language.size() > 3)
        return std::nullopt;

    QString script;
    QString region;
    // A script counts only before a region, and the first of each wins: "zh-hant-tw" gives script
    // "hant" and region "tw", and "es-419" gives region "419". Other subtags are skipped.
    for (qsizetype i = 1; i < subtags.size(); ++i) {
        const QString &subtag = subtags.at(i);
        if (script.isEmpty() && region.isEmpty() && subtag.size() == 4 && isAlpha(subtag))
            script = subtag;
        else if (region.isEmpty() && ((subtag.size() == 2 && isAlpha(subtag)) || (subtag.size() == 3 && isDigits(subtag))))
            region = subtag;
    }

    if (language == QLatin1String("en"))
        return AppLanguage(AppLanguage::english);
    if (language == QLatin1String("ja"))
        return AppLanguage(AppLanguage::japanese);
    if (language == QLatin1String("ko"))
        return AppLanguage(AppLanguage::korean);
    if (language == QLatin1String("de"))
        return AppLanguage(AppLanguage::german);
    if (language == QLatin1String("zh")) {
        // A stated script beats the region: "zh-Hans-TW" is simplified. Without one, "zh-TW"
        // implies "hant", while "zh" and "zh-SG" imply "hans".
        if (script.isEmpty()) {
            const bool traditionalRegion = region == QLatin1String("tw") || region == QLatin1String("hk")
                || region == QLatin1String("mo");
            script = traditionalRegion ? QStringLiteral("hant") : QStringLiteral("hans");
        }
        if (script == QLatin1String("hans"))
            return AppLanguage(AppLanguage::chineseSimplified);
    }
    // Traditional Chinese ends here too, so the caller moves on to the next preference.
    return std::nullopt;
}

} // namespace

QList<AppLanguage> AppLanguage::allCases()
{
    QList<AppLanguage> cases;
    for (const LanguageRow &row : kRows)
        cases.append(AppLanguage(row.value));
    return cases;
}

std::optional<AppLanguage> AppLanguage::fromRawValue(const QString &rawValue)
{
    for (const LanguageRow &row : kRows) {
        if (rawValue == QLatin1String(row.rawValue))
            return AppLanguage(row.value);
    }
    return std::nullopt;
}

QString AppLanguage::rawValue() const
{
    return QString::fromLatin1(rowOf(m_case).rawValue);
}

QString AppLanguage::displayName() const
{
    return QString::fromUtf8(rowOf(m_case).displayName);
}

AppLanguage AppLanguage::resolvedSystemLanguage(const QStringList &preferredLanguages)
{
    // For "fr-FR", "zh-TW", "de_AT.UTF-8" the first two match nothing and the third gives German.
    for (const QString &preference : preferredLanguages) {
        if (const std::optional<AppLanguage> match = matchPreference(preference))
            return *match;
    }
    return english;
}
