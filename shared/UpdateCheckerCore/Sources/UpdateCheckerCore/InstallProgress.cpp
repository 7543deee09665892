/*
 * Reads a percentage out of one line of tool output and returns it as a fraction.
 */
#include "InstallProgress.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace InstallProgress {

std::optional<double> parsePercent(const QString &line)
{
    const qsizetype open = line.lastIndexOf(QLatin1Char('('));
    const qsizetype percent = line.lastIndexOf(QLatin1Char('%'));
    // A "%" before the last "(" belongs to other text, and the length below would be negative.
    if (open < 0 || percent < 0 || percent < open)
        return std::nullopt;
    // In "Downloading (45%)" the "(" is at 12 and the "%" at 15, so two characters from 13 are
    // taken: "45".
    const QString number = line.mid(open + 1, percent - open - 1);
    // A plain decimal number, read as it stands: no spaces, no hex or exponents.
    static const QRegularExpression decimal(QStringLiteral("\\A[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)\\z"));
    if (!decimal.match(number).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // "(150%)" gives 1 and "(-5%)" gives 0.
    return std::clamp(value / 100.0, 0.0, 1.0);
}

} // namespace InstallProgress
