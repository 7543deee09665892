#pragma once

#include <QString>
#include <QUrl>

// The options the app is started with.
struct AppOptions {
    bool smoke = false;          // VORLIX_DESKTOP_BUILD_SMOKE=1: start, then exit 0
    QString screenshotPath;      // --screenshot FILE: save the main window, then exit
    QUrl openedUrl;              // the URL the app was started for, if any
    static AppOptions fromEnvironmentAndArguments(const QStringList &arguments);
};

int runApp(int argc, char **argv);
