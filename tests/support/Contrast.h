#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>

#include <algorithm>
#include <cmath>

// WCAG 2 contrast for tests: relative luminance, the ratio of two opaque
// colours, a translucent colour laid over what lies under it, and readings
// of a picture's pixels (text on its ground, a control's parts on what lies
// around it).
namespace Contrast {

inline double luminance(const QColor &color)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

inline double ratio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` (with its alpha times `opacity`) over the opaque `under`.
inline QColor over(const QColor &top, const QColor &under, double opacity = 1.0)
{
    const double a = top.alphaF() * opacity;
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)), float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

// A reading of a picture: the colour something is drawn on, the colour that
// stands out from it, and their contrast.
struct Reading {
    QColor ground;
    QColor ink;
    double ratio = 1.0;
};

// What `area` of a picture shows, read from its pixels alone: the colour a
// text or a symbol is drawn on (the ground) and the colour drawn on it that
// stands out most (the ink), counting only a colour at least `least` pixels
// reach or pass: a single stray pixel is a glyph's soft edge, not its ink.
// The ground is the colour most of the area has, or the one most of its edge
// has (a capsule's border, a swatch in the middle of its tile): whichever
// the ink stands out from more.
inline Reading inkOn(const QImage &picture, const QRect &area, qsizetype least = 3)
{
    QHash<QRgb, qsizetype> counts;
    QHash<QRgb, qsizetype> edge;
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb c = picture.pixel(x, y) | 0xff000000u;
            ++counts[c];
            if (y == inside.top() || y == inside.bottom() || x == inside.left() || x == inside.right())
                ++edge[c];
        }
    const auto mostOf = [](const QHash<QRgb, qsizetype> &seen) {
        QRgb found = 0xffffffffu;
        qsizetype most = 0;
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                found = it.key();
            }
        return QColor::fromRgb(found);
    };
    const auto against = [&](const QColor &ground) {
        Reading reading;
        reading.ground = ground;
        QList<std::pair<double, QRgb>> byContrast;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            byContrast.append({ratio(QColor::fromRgb(it.key()), ground), it.key()});
        std::sort(byContrast.begin(), byContrast.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        qsizetype reached = 0;
        for (const auto &[each, colour] : byContrast) {
            reached += counts.value(colour);
            if (reached >= least) {
                reading.ratio = each;
                reading.ink = QColor::fromRgb(colour);
                break;
            }
        }
        return reading;
    };
    const Reading onArea = against(mostOf(counts));
    const Reading onEdge = against(mostOf(edge));
    return onArea.ratio >= onEdge.ratio ? onArea : onEdge;
}

// A control that draws no words (a switch, a slider) as it stands out from
// what lies around it: the ground is the colour most of a band of `margin`
// pixels around `area` has; each part it is drawn of (a colour at least
// `share` of its pixels have) other than that ground is read against it,
// and the faintest such part is the reading (a part within 1.1:1 of the
// ground is the ground, shaded by what shows through it).
inline Reading partsOn(const QImage &picture, const QRect &area, int margin = 3, double share = 0.04)
{
    const QRect outer = area.adjusted(-margin, -margin, margin, margin) & picture.rect();
    const QRect inner = area & picture.rect();
    const auto bucket = [](QRgb c) { return ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3); };
    QHash<int, qsizetype> around;
    QHash<int, QRgb> sample;
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        for (int x = outer.left(); x <= outer.right(); ++x)
            if (!inner.contains(x, y)) {
                const QRgb c = picture.pixel(x, y);
                ++around[bucket(c)];
                sample.insert(bucket(c), c);
            }
    Reading reading;
    int groundBucket = -1;
    qsizetype most = 0;
    for (auto it = around.cbegin(); it != around.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            groundBucket = it.key();
        }
    if (groundBucket < 0)
        return reading;
    reading.ground = QColor::fromRgb(sample.value(groundBucket));
    QHash<int, qsizetype> parts;
    qsizetype all = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QRgb c = picture.pixel(x, y);
            ++parts[bucket(c)];
            sample.insert(bucket(c), c);
            ++all;
        }
    reading.ratio = 0;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        if (it.key() == groundBucket || it.value() < std::max<qsizetype>(24, qsizetype(share * double(all))))
            continue;
        const QColor part = QColor::fromRgb(sample.value(it.key()));
        const double each = ratio(part, reading.ground);
        // The ground itself, shaded by what shows through it (a photo under glass).
        if (each < 1.1)
            continue;
        if (reading.ratio == 0 || each < reading.ratio) {
            reading.ratio = each;
            reading.ink = part;
        }
    }
    if (reading.ratio == 0)
        reading.ratio = 1.0;
    return reading;
}

} // namespace Contrast
