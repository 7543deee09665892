#pragma once

// Entry point of test classes that show a web view: the web engine is
// initialised before the application object exists, as it must be.

#include "support/TempHome.h"
#include "support/TestRegistry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

template <typename TestObject>
int runWebEngineTestClass(int argc, char **argv, const char *sourceFile)
{
    TempHome tempHome;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestObject tc;
    QTest::setMainSourcePath(sourceFile);
    return QTest::qExec(&tc, argc, argv);
}

#define VORLIX_TEST_MAIN_WEBENGINE(TestObject)                                                       \
    [[maybe_unused]] static const bool vorlixTestRegistered_##TestObject = TestRegistry::add(        \
        #TestObject, [](int argc, char **argv) { return runWebEngineTestClass<TestObject>(argc, argv, __FILE__); });
