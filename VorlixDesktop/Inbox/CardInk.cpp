/*
 * Steps from the base colour towards the text colour, measuring each mix's contrast with the card,
 * and ends at the first mix that passes or at step 40 with the text colour itself.
 */
#include "CardInk.h"

#include <algorithm>
#include <cmath>

namespace {

std::array<double, 3> componentsOf(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return {std::clamp(double(rgb.redF()), 0.0, 1.0), std::clamp(double(rgb.greenF()), 0.0, 1.0), std::clamp(double(rgb.blueF()), 0.0, 1.0)};
}

} // namespace

double CardInk::luminance(const std::array<double, 3> &rgb)
{
    // The components are made linear before weighting; the weights add up to 1, so white gives 1.0
    // and black 0.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2]);
}

QColor CardInk::readable(const QColor &base, const QColor &textPrimary, bool dark)
{
    const std::array<double, 3> from = componentsOf(base);
    const std::array<double, 3> to = componentsOf(textPrimary);
    const double target = dark ? 0.16 : 1.0;
    std::array<double, 3> mix = from;
    for (int step = 0; step <= 40; ++step) {
        const double t = step / 40.0;
        for (int i = 0; i < 3; ++i)
            mix[i] = from[i] + t * (to[i] - from[i]);
        const double l = luminance(mix);
        const double contrast = (std::max(l, target) + 0.05) / (std::min(l, target) + 0.05);
        // On the white card (1.0) a mix passes once its luminance is at most 1.05 / 5.5 - 0.05,
        // about 0.141.
        if (contrast >= 5.5)
            break;
    }
    return QColor::fromRgbF(float(mix[0]), float(mix[1]), float(mix[2]), 1.0f);
}
