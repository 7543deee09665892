#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSystemTrayIcon>

#include <Supervision/StatusPoller.h>

#include <memory>

class MainWindowController;
class QQmlEngine;

// The app's tray item. A click opens the status panel in a frameless popup
// beside the icon; the context menu offers the surfaces and Quit. Without a
// tray the main window is the way in: it opens at launch and closing it quits.
class StatusTray : public QObject {
    Q_OBJECT
public:
    StatusTray(MainWindowController &mainWindow, QQmlEngine &engine, QObject *parent = nullptr);
    ~StatusTray() override;

    // The app's status poller: the panel's, the icon's dot and the first-launch
    // routing read it. Without one the tray shows no status.
    void setStatusPoller(StatusPoller *poller) { m_poller = poller; }

    // Shows the tray item (or, without a tray, the main window) and opens the
    // main window when the open-at-launch setting asks for it.
    void start();
    void togglePanel();
    QQuickWindow *panelWindow() const { return m_panel; }
    // The app-wide status poller: the engine's instance of the QML singleton.
    static StatusPoller *appStatusPoller(QQmlEngine &engine);

private:
    void buildMenu();
    void openMainWindowAtLaunchIfDue();

    MainWindowController &m_mainWindow;
    QQmlEngine &m_engine;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QQmlComponent> m_panelComponent;
    QPointer<QQuickWindow> m_panel;
    QPointer<StatusPoller> m_poller;
};
