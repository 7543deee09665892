#pragma once

#include <QString>
#include <QUrl>

#include <chrono>

// The options the app is started with.
struct AppOptions {
    bool smoke = false;          // VORLIX_DESKTOP_BUILD_SMOKE=1: start, then exit 0
    QString screenshotPath;      // --screenshot FILE: save the main window, then exit
    // --screenshot-show WHAT: "status-panel" (opened in the main window) or a
    // surface's id, shown before the screenshot is taken.
    QString screenshotShow;
    // --screenshot-delay MS: how long the app runs before the screenshot.
    std::chrono::milliseconds screenshotDelay{1500};
    QUrl openedUrl;              // the URL the app was started for, if any
    static AppOptions fromEnvironmentAndArguments(const QStringList &arguments);
};

int runApp(int argc, char **argv);
