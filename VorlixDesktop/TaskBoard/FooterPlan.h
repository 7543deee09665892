#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// How a card's footer fits its column: whether the parent card's review
// count shows, and the scale (0.7 to 1) of its chips' font and side padding.
// The review count goes before anything shrinks; no chip is ever dropped.
// Widths come from the system font's metrics, without a layout pass.
class FooterPlan {
    Q_GADGET
    QML_VALUE_TYPE(footerPlan)
    Q_PROPERTY(bool showsSecondary MEMBER showsSecondary)
    Q_PROPERTY(double scale MEMBER scale)
public:
    bool showsSecondary = false;
    double scale = 1.0;

    static constexpr double sideAllowance = 66;
    static constexpr double chipPadding = 12;
    static constexpr double gap = 4;
    static constexpr double minimumScale = 0.7;

    // Text widths are the ceiling of the string's width in the bold system
    // font of size 9 (the button's label: semibold 10, plus 25).
    static FooterPlan compute(double columnWidth, const QStringList &chipLabels,
                              const std::optional<QString> &secondaryLabel, const std::optional<QString> &actionLabel);
    static double verifyButtonNaturalWidth(const QString &label);

    bool operator==(const FooterPlan &) const = default;
};

Q_DECLARE_METATYPE(FooterPlan)
