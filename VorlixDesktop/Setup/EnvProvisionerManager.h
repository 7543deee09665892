#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The terminal environment installer. The status panel and the main window
// are handed it; none of their rows reads it yet.
class EnvProvisionerManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // No default constructor: QML takes the app's instance from create().
    explicit EnvProvisionerManager(QObject *parent);

    static EnvProvisionerManager *create(QQmlEngine *, QJSEngine *);
};
