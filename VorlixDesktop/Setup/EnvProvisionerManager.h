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
    // No default constructor: QML must use the shared instance from create().
    explicit EnvProvisionerManager(QObject *parent);

    static EnvProvisionerManager &shared();
    static EnvProvisionerManager *create(QQmlEngine *, QJSEngine *);
};
