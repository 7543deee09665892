/*
 * Turns the text tmux prints into numbers and word pairs, walking string views so that only the
 * kept pieces are copied. Text that does not fit gives no value or is skipped; nothing is thrown.
 */
#include "TmuxOutput.h"

#include <QStringList>

#include <limits>

namespace TmuxOutput {

std::optional<long long> decimal(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    constexpr long long kMax = std::numeric_limits<long long>::max();
    long long value = 0;
    for (QChar c : text) {
        const int digit = c.unicode() - u'0';
        // Tested before multiplying, so the next line cannot overflow: 922337203685477580 still
        // takes a 7 but refuses an 8. The lowest result is therefore -kMax.
        if (digit < 0 || digit > 9 || value > (kMax - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

QList<QPair<QString, QString>> firstWordPairs(const QString &listing)
{
    QList<QPair<QString, QString>> pairs;
    for (QStringView line : QStringView(listing).split(u'\n', Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        while (start < line.size() && line.at(start) == u' ')
            ++start;
        const qsizetype space = line.indexOf(u' ', start);
        // "  %3 my pane" gives ("%3", "my pane"), while "%3" and "%3 " have no rest and are left
        // out.
        if (space < 0 || space + 1 >= line.size())
            continue;
        pairs.append({line.mid(start, space - start).toString(), line.mid(space + 1).toString()});
    }
    return pairs;
}

QList<long long> integers(const QString &reply)
{
    QList<long long> values;
    for (QStringView word : QStringView(reply).split(u' ', Qt::SkipEmptyParts)) {
        if (const auto value = decimal(word))
            values.append(*value);
    }
    return values;
}

} // namespace TmuxOutput
