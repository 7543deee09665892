#pragma once

#include <QObject>
#include <QString>

#include <functional>

class MainWindowController;
class MainWindowRouter;
class WindowActivationPolicy;

// Brings the main window forward, optionally on a surface: what the tray
// menu, the status panel, the first launch, a relay error's remedy and a
// second start of the app do to show the window.
class SurfaceNavigator : public QObject {
    Q_OBJECT
public:
    SurfaceNavigator(WindowActivationPolicy &activation, MainWindowController &mainWindow, MainWindowRouter &router,
                     QObject *parent = nullptr);

    // `onPresented` runs once the window is on screen.
    void showMainWindow(std::function<void()> onPresented = {});
    void showSurface(const QString &surfaceID);
    // Shows `surfaceID` after `delayMs`, unless the main window went to
    // another surface, or was asked for the one it shows, in the meantime:
    // what the user picked stays.
    void showSurfaceLater(const QString &surfaceID, int delayMs);

private:
    WindowActivationPolicy &m_activation;
    MainWindowController &m_mainWindow;
    MainWindowRouter &m_router;
};
