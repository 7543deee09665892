#pragma once

// Test entry points. Each installs a fresh temporary home before the
// application object exists, so nothing the test runs can reach the user's home.

#include "support/TempHome.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QApplication>
#include <QTest>

#define VORLIX_TEST_MAIN_IMPL(AppType, TestObject)                 \
    int main(int argc, char **argv)                                \
    {                                                              \
        TempHome tempHome;                                         \
        AppType app(argc, argv);                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                   \
        TestObject tc;                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                 \
        return QTest::qExec(&tc, argc, argv);                      \
    }

// A test without a GUI.
#define VORLIX_TEST_MAIN_CORE(TestObject) VORLIX_TEST_MAIN_IMPL(QCoreApplication, TestObject)
// A test that creates windows, QML items or images.
#define VORLIX_TEST_MAIN_GUI(TestObject) VORLIX_TEST_MAIN_IMPL(QGuiApplication, TestObject)
// A test that needs widgets (system tray icon, message boxes).
#define VORLIX_TEST_MAIN_WIDGETS(TestObject) VORLIX_TEST_MAIN_IMPL(QApplication, TestObject)
