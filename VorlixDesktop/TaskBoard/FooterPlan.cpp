/*
 * Measures footer labels with font metrics and decides from them what a card's footer can show.
 * compute() first tries everything at full size, then gives up the secondary label, and as a last
 * step shrinks the chips.
 */
#include "FooterPlan.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

// The system font at a size in points (logical pixels), as the views draw it.
QFont systemFont(int size, QFont::Weight weight)
{
    QFont font = qGuiApp ? QGuiApplication::font() : QFont();
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

double chipTextWidth(const QString &text)
{
    return std::ceil(QFontMetricsF(systemFont(9, QFont::Bold)).horizontalAdvance(text));
}

} // namespace

double FooterPlan::verifyButtonNaturalWidth(const QString &label)
{
    return std::ceil(QFontMetricsF(systemFont(10, QFont::DemiBold)).horizontalAdvance(label)) + 9 + 4 + 12;
}

FooterPlan FooterPlan::compute(double columnWidth, const QStringList &chipLabels,
                               const std::optional<QString> &secondaryLabel, const std::optional<QString> &actionLabel)
{
    const double actionWidth = actionLabel ? verifyButtonNaturalWidth(*actionLabel) : 0;
    const double available = std::max(columnWidth - sideAllowance, 0.0) - actionWidth;
    double chipsWidth = 0;
    for (const QString &label : chipLabels)
        chipsWidth += chipTextWidth(label) + chipPadding;
    // With a button there is one more gap, between the last item and the button: three items take
    // 12 with it and 8 without.
    const auto gaps = [&](qsizetype items) { return double(actionLabel ? items : items - 1) * gap; };

    if (secondaryLabel) {
        const double total = chipTextWidth(*secondaryLabel) + chipsWidth;
        if (total <= 0 || (available - gaps(chipLabels.size() + 1)) / total >= 1)
            return {true, 1.0};
    }
    if (chipLabels.isEmpty() || chipsWidth <= 0)
        return {false, 1.0};
    // A column of 220 without a button leaves 154; two chips of 80 each, padding included, and one
    // gap give 150 / 160, about 0.94. A negative result is clamped to 0.7.
    const double scale = (available - gaps(chipLabels.size())) / chipsWidth;
    return {false, std::clamp(scale, minimumScale, 1.0)};
}
