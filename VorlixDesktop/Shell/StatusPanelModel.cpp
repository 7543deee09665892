#include "StatusPanelModel.h"

#include "MainWindowController.h"
#include "MainWindowRouter.h"
#include "StatusDecision.h"
#include "WindowActivationPolicy.h"

#include <Account/DesktopUrlOpener.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Foundation/AppVersionInfo.h>
#include <Foundation/LanguageManager.h>
#include <Supervision/StatusPoller.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>

QString StatusPanelModel::version() const
{
    return AppVersionInfo::version();
}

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

QString StatusPanelModel::buildTime() const
{
    return AppVersionInfo::buildTime();
}

QString StatusPanelModel::downloadURL() const
{
    return StatusPoller::downloadPageUrl().toString();
}

QString StatusPanelModel::agentSetupURL() const
{
    return QStringLiteral("https://docs.anthropic.com/en/docs/claude-code/setup");
}

bool StatusPanelModel::inTestHost() const
{
    return VorlixIdentity::isRunningInTestHost();
}

QString StatusPanelModel::installedAppPath() const
{
    return QDir::homePath() + QStringLiteral("/Applications/VorlixDesktop.AppImage");
}

QString StatusPanelModel::formattedBuildTime(const QString &buildTime)
{
    if (buildTime.size() != 4)
        return buildTime;
    for (const QChar c : buildTime) {
        if (!c.isDigit())
            return buildTime;
    }
    return buildTime.left(2) + QLatin1Char(':') + buildTime.right(2);
}

QVariantMap StatusPanelModel::status(QObject *poller)
{
    StatusDecision::Flags flags;
    if (poller) {
        const auto flag = [poller](const char *name) { return poller->property(name).toBool(); };
        flags.fresh = flag("daemonStatusFresh");
        flags.running = flag("isRunning");
        flags.activelyServing = flag("isActivelyServing");
        flags.agentRunning = flag("hasAgentRunning");
        flags.preflightChecked = flag("preflightChecked");
        flags.paired = flag("isPaired");
        flags.hasTmux = flag("hasTmux");
        flags.hasAgentBinary = flag("hasAgentBinary");
    }
    const StatusDecision decision = StatusDecision::decide(flags);
    return {
        {QStringLiteral("label"), decision.labelKey},
        {QStringLiteral("detail"), decision.detailKey},
        {QStringLiteral("tone"), StatusDecision::toneName(decision.tone)},
        {QStringLiteral("preflightBlocked"), StatusDecision::isPreflightBlocked(flags)},
    };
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

void StatusPanelModel::showSurface(const QString &surfaceID)
{
    WindowActivationPolicy::shared().apply(true);
    MainWindowController::shared().show();
    MainWindowRouter::shared().present(surfaceID);
}

void StatusPanelModel::openPermissionsGuidanceIfNeeded()
{
    UserDefaults &defaults = DesktopIsolation::defaults();
    const QString key = QString::fromLatin1(permissionOnboardingSeenKey);
    if (defaults.value(key).toBool())
        return;
    defaults.setValue(key, true);
    QTimer::singleShot(600, qApp, [] { showSurface(QStringLiteral("setup-status")); });
}

bool StatusPanelModel::openWebPage(const QString &url)
{
    return DesktopUrlOpener::shared().open(QUrl(url));
}

void StatusPanelModel::revealInFileManager(const QString &path)
{
    const QUrl file = QUrl::fromLocalFile(path);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << QStringList{file.toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void StatusPanelModel::copyText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}

QString StatusPanelModel::daemonBin()
{
    return StatusPoller::daemonBin();
}
