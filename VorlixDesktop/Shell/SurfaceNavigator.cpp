#include "SurfaceNavigator.h"

#include "MainWindowController.h"
#include "MainWindowRouter.h"
#include "WindowActivationPolicy.h"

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
