#include "StatusPanelModel.h"

#include <Foundation/AppVersionInfo.h>
#include <Foundation/LanguageManager.h>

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

QString StatusPanelModel::text(const QString &key, const QString &english)
{
    const QString found = LanguageManager::shared().L(key);
    return found == key ? english : found;
}

QString StatusPanelModel::quitTitle()
{
    const QString key = QStringLiteral("menu.quit");
    const QString found = LanguageManager::shared().format(key, {QStringLiteral("Vorlix Desktop")});
    return found == key ? QStringLiteral("Quit Vorlix Desktop") : found;
}
