#pragma once

#include <QString>

// The geometry every attach request carries.
namespace MacTerminalExpandGeometry {

struct Geometry {
    QString mode;  // "owned" or "takeover"
    int cols = 80;  // columns of last resort
    int rows = 24;  // rows of last resort
    bool force = true;

    bool operator==(const Geometry &) const = default;

    // The one value the attach flow uses: "takeover", 80 x 24, force on.
    static Geometry standard() { return {QStringLiteral("takeover"), 80, 24, true}; }
};

} // namespace MacTerminalExpandGeometry
