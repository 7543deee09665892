/*
 * Turns an elapsed time into seconds: an optional day count is cut off at the first dash, the rest
 * is split at colons, and two or three numbers are weighted by place. One piece that isn't a
 * number rejects the whole text.
 */
#include "PidEtime.h"

#include <QStringList>

#include <locale>
#include <sstream>

namespace PidEtime {

namespace {

// A number as strtod reads it in the C locale, consuming the whole piece.
std::optional<double> number(const QString &piece)
{
    // Also refuses a text that starts with a dash, since the day part is then empty.
    if (piece.isEmpty() || piece.at(0).isSpace())
        return std::nullopt;
    const std::string text = piece.toStdString();
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> std::noskipws >> value;
    // Something must have been read and nothing may follow it, so "12x" is refused instead of read
    // as 12.
    if (in.fail() || in.peek() != std::char_traits<char>::eof())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> parseSeconds(const QString &text)
{
    QString rest = text.trimmed();
    if (rest.isEmpty())
        return std::nullopt;
    double days = 0;
    if (const qsizetype dash = rest.indexOf(QLatin1Char('-')); dash >= 0) {
        const auto d = number(rest.left(dash));
        if (!d)
            return std::nullopt;
        days = *d;
        rest = rest.mid(dash + 1);
    }
    const QStringList pieces = rest.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QList<double> values;
    for (const QString &piece : pieces) {
        const auto v = number(piece);
        if (!v)
            return std::nullopt;
        values.append(*v);
    }
    double seconds = 0;
    if (values.size() == 2)
        seconds = values[0] * 60 + values[1];
    else if (values.size() == 3)
        seconds = values[0] * 3600 + values[1] * 60 + values[2];
    else
        return std::nullopt;
    // "2-03:04:05" gives 10800 + 240 + 5 = 11045, plus 2 * 86400, so 183845.
    return seconds + days * 86400;
}

} // namespace PidEtime
