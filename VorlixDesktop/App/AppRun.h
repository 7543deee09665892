#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>

// The options the app is started with.
struct AppOptions {
    bool smoke = false;          // VORLIX_DESKTOP_BUILD_SMOKE=1: start, then exit 0
    QString screenshotPath;      // --screenshot FILE: save the main window, then exit
    // --screenshot-show WHAT: "status-panel" (opened in the main window) or a
    // surface's id, shown before the screenshot is taken.
    QString screenshotShow;
    // --screenshot-delay MS: how long the app runs before the screenshot;
    // with a condition below, the longest it waits for it.
    std::chrono::milliseconds screenshotDelay{1500};
    // --screenshot-when TEXT (repeatable): the screenshot waits until the
    // window shows TEXT; --screenshot-when-logged TEXT (repeatable): until the
    // app has logged a line holding TEXT.
    QStringList screenshotWhenShown;
    QStringList screenshotWhenLogged;
    QUrl openedUrl;              // the URL the app was started for, if any
    static AppOptions fromEnvironmentAndArguments(const QStringList &arguments);
};

int runApp(int argc, char **argv);
