#pragma once

// The desktop a screen reader works in, made for one test: an X server of its
// own (Xvfb), a private session bus and the accessibility bus that
// at-spi2-core's launcher starts on it (its registry comes up on demand).
// An app started with appEnvironment() draws on that X server and publishes
// its accessibility tree on that bus; accessibilityBus() is the connection a
// reader uses. Everything started here ends with the object.

#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class AccessibilityDesktop {
public:
    // `logFolder` receives the X server's and the launcher's output.
    explicit AccessibilityDesktop(const QString &logFolder);
    ~AccessibilityDesktop();
    AccessibilityDesktop(const AccessibilityDesktop &) = delete;
    AccessibilityDesktop &operator=(const AccessibilityDesktop &) = delete;

    // The screen the X server shows (1280 × 900 unless set before start()).
    void setScreenSize(const QSize &size) { m_screenSize = size; }
    // Starts the X server, the session bus and the accessibility bus (each
    // bounded). False, with the reason, when a piece is not installed or does
    // not come up.
    bool start(QString *why);

    // Sets what an app needs to use this desktop with its accessibility on.
    void applyTo(QProcessEnvironment &environment) const;
    QDBusConnection accessibilityBus() const;
    // The desktop's session bus, where services such as the notification
    // server a test stands in for are reached.
    QString sessionBusAddress() const { return m_sessionBus.address(); }
    QString display() const { return m_display; }
    // Runs xdotool on this desktop's X server (bounded); its output, "" when
    // xdotool is missing or did not end.
    QString xdotool(const QStringList &arguments) const;
    // Presses keys (xdotool's names, "ctrl+shift+2") in the last window the
    // process shows, focused first; false when it shows none.
    bool pressKeys(qint64 pid, const QString &keys) const;
    // Resizes the last window the process shows, as a user drags its edge,
    // and puts it at the screen's top left; false when it shows none.
    bool resizeWindow(qint64 pid, const QSize &size) const;
    // Drags with the left button from one point of the screen to another, in steps.
    void drag(const QPoint &from, const QPoint &to) const;
    // What the X server shows in `area` (screen coordinates), as a screen
    // shot takes it; a null image when it cannot be read.
    QImage grab(const QRect &area) const;

private:
    bool startXServer(QString *why);
    bool startAccessibilityBus(QString *why);
    static void endGroup(QProcess &process);

    QString m_logFolder;
    QSize m_screenSize{1280, 900};
    QString m_connectionName;
    QProcess m_xServer;
    QProcess m_launcher;
    PrivateBus m_sessionBus;
    QString m_display;
    QString m_accessibilityAddress;
};
