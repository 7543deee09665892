#include "SurfaceNavigator.h"

#include "MainWindowController.h"
#include "MainWindowRouter.h"
#include "WindowActivationPolicy.h"

#include <QTimer>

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
    auto moved = std::make_shared<bool>(false);
    auto watch = std::make_shared<QMetaObject::Connection>(
        connect(&m_router, &MainWindowRouter::selectedSurfaceChanged, this, [moved] { *moved = true; }));
    QTimer::singleShot(delayMs, this, [this, surfaceID, moved, watch] {
        disconnect(*watch);
        if (!*moved)
            showSurface(surfaceID);
    });
}
