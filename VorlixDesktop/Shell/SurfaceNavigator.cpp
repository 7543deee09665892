/*
 * Shows the main window and then tells the router which surface to present, at once or after a
 * delay. Both forms end in showMainWindow(), which applies the regular activation policy before
 * the window is shown.
 */
#include "SurfaceNavigator.h"

#include "MainWindowController.h"
#include "MainWindowRouter.h"
#include "WindowActivationPolicy.h"

#include <QTimer>

#include <array>
#include <memory>

SurfaceNavigator::SurfaceNavigator(WindowActivationPolicy &activation, MainWindowController &mainWindow,
                                   MainWindowRouter &router, QObject *parent)
    : QObject(parent), m_activation(activation), m_mainWindow(mainWindow), m_router(router)
{
}

void SurfaceNavigator::showMainWindow(std::function<void()> onPresented)
{
    m_activation.apply(true);
    m_mainWindow.show(std::move(onPresented));
}

void SurfaceNavigator::showSurface(const QString &surfaceID)
{
    showMainWindow();
    m_router.present(surfaceID);
}

void SurfaceNavigator::showSurfaceLater(const QString &surfaceID, int delayMs)
{
    // Any surface asked for meanwhile, the one shown included, is the user's choice.
    auto moved = std::make_shared<bool>(false);
    const auto move = [moved] { *moved = true; };
    // The flag and both connections are shared with the timer's lambda because they must outlive
    // this call; each call has its own set.
    auto watches = std::make_shared<std::array<QMetaObject::Connection, 2>>(std::array<QMetaObject::Connection, 2>{
        connect(&m_router, &MainWindowRouter::selectedSurfaceChanged, this, move),
        connect(&m_router, &MainWindowRouter::surfaceRequested, this, move)});
    QTimer::singleShot(delayMs, this, [this, surfaceID, moved, watches] {
        // Unhooks first, so that neither watch stays on the router after the delay nor hears the
        // request showSurface() makes.
        for (const QMetaObject::Connection &watch : *watches)
            disconnect(watch);
        if (!*moved)
            showSurface(surfaceID);
    });
}
