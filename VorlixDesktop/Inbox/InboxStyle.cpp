/*
 * Turns raw values into what the Inbox shows: times and sizes into short texts, hexadecimal text
 * into a colour, and a notification kind into a symbol and tone. The static rules hold no state
 * and can be called without an instance; the const methods at the end wrap them, or other text
 * helpers, for the views. Input that does not fit gives an empty result or a fallback, not an
 * error.
 */
#include "InboxStyle.h"

#include "CardTimeText.h"
#include "InboxDecisionCopy.h"

#include <Foundation/LanguageManager.h>
#include <Foundation/RelativeTimeText.h>

#include <cmath>

QString InboxStyle::age(double ms, double nowMs)
{
    // Written as a negated test so that a NaN time also counts as no time.
    if (!(ms > 0))
        return {};
    return RelativeTimeText::shortText(ms, nowMs);
}

QString InboxStyle::bytes(qint64 n)
{
    // The limits are 1024 and 1048576: 1023 stays in bytes, 1536 is 1.5 kilobytes and rounds to 2,
    // and 1572864 gives 1.5 megabytes.
    if (n <= 1023)
        return LanguageManager::text(QStringLiteral("inbox.size.bytes"), {QString::number(n)});
    if (n < 1048576)
        return LanguageManager::text(QStringLiteral("inbox.size.kilobytes"), {QString::asprintf("%.0f", double(n) / 1024.0)});
    return LanguageManager::text(QStringLiteral("inbox.size.megabytes"), {QString::asprintf("%.1f", double(n) / 1048576.0)});
}

std::optional<QColor> InboxStyle::colorFromHex(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    QString hex = text.mid(start, end - start);
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    // The short form repeats each digit, so "f80" becomes "ff8800".
    if (hex.size() == 3) {
        QString doubled;
        for (QChar c : hex)
            doubled.append(c).append(c);
        hex = doubled;
    }
    if (hex.size() != 6)
        return std::nullopt;
    const auto isHexDigit = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
               || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    };
    // A sign counts among the six characters: "+ff880" is read as 0ff880. A minus passes just with
    // the value zero.
    QString digits = hex;
    bool negative = false;
    if (hex.startsWith(QLatin1Char('+'))) {
        digits = hex.mid(1);
    } else if (hex.startsWith(QLatin1Char('-'))) {
        digits = hex.mid(1);
        negative = true;
    }
    if (digits.isEmpty())
        return std::nullopt;
    // Checked digit by digit because toULongLong in base 16 would also take a "0x" prefix.
    for (QChar c : digits) {
        if (!isHexDigit(c))
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, 16);
    if (!ok || (negative && value != 0))
        return std::nullopt;
    // For "ff8800" the shifts give 255, 136 and 0, so red 1.0, green about 0.53 and blue 0, fully
    // opaque.
    return QColor::fromRgbF(float(((value >> 16) & 0xff) / 255.0), float(((value >> 8) & 0xff) / 255.0),
                            float((value & 0xff) / 255.0), 1.0f);
}

InboxStyle::Badge InboxStyle::kindBadge(const QString &kind)
{
    const QString k = kind.toLower();
    if (k == QLatin1String("approval") || k == QLatin1String("permission") || k == QLatin1String("awaiting"))
        return {QStringLiteral("hand.raised.fill"), Tone::Accent};
    if (k == QLatin1String("task_done") || k == QLatin1String("done") || k == QLatin1String("complete"))
        return {QStringLiteral("checkmark.seal.fill"), Tone::Running};
    if (k == QLatin1String("error") || k == QLatin1String("failed"))
        return {QStringLiteral("exclamationmark.octagon.fill"), Tone::Orange};
    if (k == QLatin1String("file"))
        return {QStringLiteral("doc.fill"), Tone::Accent};
    return {QStringLiteral("bell.fill"), Tone::Muted};
}

QColor InboxStyle::agentColor(const QString &hex, const QColor &fallback) const
{
    return colorFromHex(hex).value_or(fallback);
}

QString InboxStyle::decisionCount(qint64 count) const
{
    return InboxDecisionCopy::count(count, LanguageManager::shared());
}

QString InboxStyle::cardTime(double ms, const QDateTime &now) const
{
    // A view that passes no valid time gets the text for the present moment.
    return CardTimeText::text(ms, now.isValid() ? now : QDateTime::currentDateTime());
}
