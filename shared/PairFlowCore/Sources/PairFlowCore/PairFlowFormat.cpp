/*
 * Formats the checklist's two numeric texts. progress walks the template once, copying plain text
 * and replacing the placeholders it can fill.
 */
#include "PairFlowFormat.h"

#include <array>

namespace PairFlowFormat {

QString countdown(int64_t seconds)
{
    // 125 seconds give 2 minutes and a rest of 5, shown as 2:05.
    const int64_t minutes = seconds / 60;
    const int64_t rest = seconds - minutes * 60;
    QString restText = QString::number(rest);
    if (rest <= 9 && rest >= 0)
        restText.prepend(QLatin1Char('0'));
    return QString::number(minutes) + QLatin1Char(':') + restText;
}

QString progress(const QString &templateText, int32_t done, int32_t total)
{
    const std::array<int32_t, 2> values{done, total};
    QString out;
    int next = 0;
    const qsizetype n = templateText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = templateText.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 < n && templateText.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // %[n$][l|ll|h|q]{d,i,u,@}
        qsizetype j = i + 1;
        int position = 0;
        qsizetype digits = j;
        while (digits < n && templateText.at(digits).isDigit())
            ++digits;
        // Digits count as a position only with a $ behind them. In %5d, j stays on the 5, which is
        // no known conversion, so the text is left alone.
        if (digits > j && digits < n && templateText.at(digits) == QLatin1Char('$')) {
            position = templateText.mid(j, digits - j).toInt();
            j = digits + 1;
        }
        while (j < n && (templateText.at(j) == QLatin1Char('l') || templateText.at(j) == QLatin1Char('h')
                         || templateText.at(j) == QLatin1Char('q')))
            ++j;
        const bool known = j < n
            && (templateText.at(j) == QLatin1Char('d') || templateText.at(j) == QLatin1Char('i')
                || templateText.at(j) == QLatin1Char('u') || templateText.at(j) == QLatin1Char('@'));
        const int index = position > 0 ? position - 1 : next;
        // i has not moved, so the rest of the placeholder follows as plain text.
        if (!known || index < 0 || index >= int(values.size())) {
            out += c;  // left as written
            continue;
        }
        // A numbered placeholder does not use up a turn: in %2$d %d the second one gets done.
        if (position == 0)
            ++next;
        out += QString::number(values[size_t(index)]);
        // Stops on the conversion letter; the loop's own step moves past it.
        i = j;
    }
    return out;
}

} // namespace PairFlowFormat
