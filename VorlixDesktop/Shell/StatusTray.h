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
class WindowLaunchSettings;

// The app's tray item. A click opens the status panel in a frameless popup
// beside the icon; the context menu offers the surfaces and Quit. Without a
// tray the main window is the way in: it opens at launch.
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
    };

    StatusTray(const Stores &stores, QQmlEngine &engine, QObject *parent = nullptr);
    ~StatusTray() override;

    // Shows the tray item (or, without a tray, the main window) and opens the
    // main window when the open-at-launch setting asks for it. False when
    // there is no tray.
    bool start();
    void togglePanel();
    QQuickWindow *panelWindow() const { return m_panel; }
    // The status panel's popup, made on first use; null when it cannot be made.
    QQuickWindow *ensurePanel();

private:
    void buildMenu();
    void openMainWindowAtLaunchIfDue();

    Stores m_stores;
    QQmlEngine &m_engine;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QQmlComponent> m_panelComponent;
    QPointer<QQuickWindow> m_panel;
};
