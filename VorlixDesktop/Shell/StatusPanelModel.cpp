#include "StatusPanelModel.h"

#include <Foundation/AppVersionInfo.h>

#include <QCoreApplication>
#include <QTimer>

QString StatusPanelModel::versionLabel() const
{
    return AppVersionInfo::versionLabel();
}

bool StatusPanelModel::isLocalBuild() const
{
    return AppVersionInfo::buildChannel() == QLatin1String("local");
}

QString StatusPanelModel::buildSHA() const
{
    return AppVersionInfo::buildSHA();
}

void StatusPanelModel::quitApp()
{
    // Leave after the click has been handled.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}
