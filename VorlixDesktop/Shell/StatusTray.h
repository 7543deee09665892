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

// The app's tray item. A click opens the status panel in a frameless popup
// beside the icon; the context menu offers the surfaces and Quit. Without a
// tray the main window is the way in: it opens at launch and closing it quits.
class StatusTray : public QObject {
    Q_OBJECT
public:
    StatusTray(MainWindowController &mainWindow, QQmlEngine &engine, QObject *parent = nullptr);
    ~StatusTray() override;

    // Shows the tray item (or, without a tray, the main window) and opens the
    // main window when the open-at-launch setting asks for it.
    void start();
    void togglePanel();
    QQuickWindow *panelWindow() const { return m_panel; }

private:
    void buildMenu();
    void openMainWindowAtLaunchIfDue();

    MainWindowController &m_mainWindow;
    QQmlEngine &m_engine;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QQmlComponent> m_panelComponent;
    QPointer<QQuickWindow> m_panel;
};
