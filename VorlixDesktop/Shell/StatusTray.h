#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSystemTrayIcon>

#include <memory>

class MainWindowController;
class QQmlEngine;
class StatusPanelModel;
class StatusPanelQuitFlow;
class StatusPoller;
class SurfaceNavigator;
class VorlixTerminalCommands;
class WindowLaunchSettings;

// The app's tray item. A click opens the status panel in a frameless popup
// beside the icon; the context menu offers the main window, New Terminal, the
// surfaces and Quit (the panel's quit flow), worded in the app's language of
// the moment. Without a tray the main window is the way in: it opens at
// launch and offers the status panel itself, and closing it leaves the app
// running (a later start of the app brings the window back).
class StatusTray : public QObject {
    Q_OBJECT
public:
    struct Stores {
        MainWindowController &mainWindow;
        SurfaceNavigator &navigator;
        StatusPanelModel &panelModel;
        StatusPoller &poller;
        StatusPanelQuitFlow &quitFlow;
        WindowLaunchSettings &windowLaunchSettings;
        VorlixTerminalCommands &terminalCommands;
    };

    StatusTray(const Stores &stores, QQmlEngine &engine, QObject *parent = nullptr);
    ~StatusTray() override;

    // Shows the tray item (or, without a tray or when `useTray` is false, the
    // main window offering the panel) and opens the main window when the
    // open-at-launch setting asks for it. False when there is no tray.
    bool start(bool useTray = true);
    void togglePanel();
    QQuickWindow *panelWindow() const { return m_panel; }
    // The tray's context menu (made with the tray object).
    QMenu *menu() const { return m_menu.get(); }
    // The status panel's popup, made on first use; null when it cannot be made.
    QQuickWindow *ensurePanel();

private:
    void buildMenu();
    // Looks every item's text up again (the language changed).
    void retitleMenu();
    void openMainWindowAtLaunchIfDue();

    Stores m_stores;
    QQmlEngine &m_engine;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QQmlComponent> m_panelComponent;
    QPointer<QQuickWindow> m_panel;
};
