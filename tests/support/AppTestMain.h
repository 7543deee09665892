#pragma once

// Entry point of test classes that run the app's composition (AppFixture):
// the web engine initialised before the application object, a widgets
// application as the app has, and a fresh temporary home.

#include "support/TempHome.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

template <typename TestObject>
int runAppTestClass(int argc, char **argv, const char *sourceFile)
{
    TempHome tempHome;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QtWebEngineQuick::initialize();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    app.setQuitOnLastWindowClosed(false);
    TestObject tc;
    QTest::setMainSourcePath(sourceFile);
    return QTest::qExec(&tc, argc, argv);
}

#define VORLIX_TEST_MAIN_APP(TestObject)                                                             \
    [[maybe_unused]] static const bool vorlixTestRegistered_##TestObject = TestRegistry::add(        \
        #TestObject, [](int argc, char **argv) { return runAppTestClass<TestObject>(argc, argv, __FILE__); });
