#pragma once

// Test entry points. A test program holds several test classes; each runs in
// its own process (the class name is the program's first argument), with a
// fresh temporary home installed before the application object exists, so
// nothing the test runs can reach the user's home.

#include "support/TempHome.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

template <typename AppType, typename TestObject>
int runQtTestClass(int argc, char **argv, const char *sourceFile)
{
    TempHome tempHome;
    AppType app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestObject tc;
    QTest::setMainSourcePath(sourceFile);
    return QTest::qExec(&tc, argc, argv);
}

#define VORLIX_TEST_MAIN_IMPL(AppType, TestObject)                                                   \
    [[maybe_unused]] static const bool vorlixTestRegistered_##TestObject = TestRegistry::add(        \
        #TestObject, [](int argc, char **argv) { return runQtTestClass<AppType, TestObject>(argc, argv, __FILE__); });

// A test without a GUI.
#define VORLIX_TEST_MAIN_CORE(TestObject) VORLIX_TEST_MAIN_IMPL(QCoreApplication, TestObject)
// A test that creates windows, QML items or images.
#define VORLIX_TEST_MAIN_GUI(TestObject) VORLIX_TEST_MAIN_IMPL(QGuiApplication, TestObject)
// A test that needs widgets (system tray icon, message boxes).
#define VORLIX_TEST_MAIN_WIDGETS(TestObject) VORLIX_TEST_MAIN_IMPL(QApplication, TestObject)
