#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// An element's identifier is its objectName. Qt 6.4's AT-SPI bridge publishes
// no identifier attribute, and the one text it does publish beside the name,
// the description, is spoken by screen readers; so identifiers reach the
// accessibility bus only in runs that ask for them (UI automation, with
// VORLIX_ACCESSIBILITY_IDENTIFIERS=1), as the description.
class AccessibleIdentifiers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool exported READ exported CONSTANT)
public:
    static AccessibleIdentifiers *create(QQmlEngine *, QJSEngine *);

    bool exported() const { return m_exported; }
    // The description an element publishes: its identifier in an exporting
    // run, else its own description.
    Q_INVOKABLE QString describe(const QString &identifier, const QString &description = {}) const;

private:
    AccessibleIdentifiers();
    bool m_exported = false;
};
