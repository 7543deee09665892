#pragma once

#include <QColor>

// A colour with a light and a dark member; it draws as `dark` in a dark
// appearance and as `light` otherwise.
struct ThemedColor {
    QColor light;
    QColor dark;

    static ThemedColor themed(const QColor &light, const QColor &dark) { return {light, dark}; }
    static ThemedColor plain(const QColor &color) { return {color, color}; }
    QColor resolve(bool isDark) const { return isDark ? dark : light; }
    bool operator==(const ThemedColor &) const = default;
};
