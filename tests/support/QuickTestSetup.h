#pragma once

#include "support/QuickTestFixtures.h"
#include "support/TempHome.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

// Setup object for Qt Quick Tests: a temporary home before anything runs, the
// import path of the app's static QML modules, and the program's fixtures.
class QuickTestSetup : public QObject {
    Q_OBJECT
public:
    QuickTestSetup() : m_home(std::make_unique<TempHome>()) {}

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        QuickTestFixtures::installAll(*engine);
    }

private:
    std::unique_ptr<TempHome> m_home;
};
