#pragma once

// Entry points of test classes that show web views: the web engine is set up
// before the application object exists, as it must be, in a fresh temporary
// home. VORLIX_TEST_MAIN_APP runs the app's composition (AppFixture) in a
// widgets application, as the app has.

#include "support/TempHome.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <type_traits>

template <typename AppType, typename TestObject>
int runWebEngineTestClass(int argc, char **argv, const char *sourceFile)
{
    TempHome tempHome;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QtWebEngineQuick::initialize();
    AppType app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if constexpr (std::is_base_of_v<QGuiApplication, AppType>)
        app.setQuitOnLastWindowClosed(false);
    TestObject tc;
    QTest::setMainSourcePath(sourceFile);
    return QTest::qExec(&tc, argc, argv);
}

#define VORLIX_TEST_MAIN_WEBENGINE_IMPL(AppType, TestObject)                                          \
    [[maybe_unused]] static const bool vorlixTestRegistered_##TestObject = TestRegistry::add(         \
        #TestObject, [](int argc, char **argv) { return runWebEngineTestClass<AppType, TestObject>(argc, argv, __FILE__); });

// A test of the app's composition.
#define VORLIX_TEST_MAIN_APP(TestObject) VORLIX_TEST_MAIN_WEBENGINE_IMPL(QApplication, TestObject)
