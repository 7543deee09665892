#pragma once

#include "VovevThemeAttached.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The design tokens, read in QML as attached properties: `VovevTheme.textPrimary`,
// `VovevTheme.dark`, `VovevTheme.scheme: VovevTheme.Dark` (forces a subtree).
class VovevTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("VovevTheme is read through its attached properties")
    QML_ATTACHED(VovevThemeAttached)
public:
    enum Scheme { Inherit = VovevThemeAttached::Inherit, Light = VovevThemeAttached::Light, Dark = VovevThemeAttached::Dark };
    Q_ENUM(Scheme)

    static VovevThemeAttached *qmlAttachedProperties(QObject *object) { return new VovevThemeAttached(object); }
};
