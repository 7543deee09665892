/*
 * Feeds the status panel from the stores it is handed. The properties that follow the daemon are
 * computed from the poller at each read, and one shared signal, changed, makes the view read them
 * again. The flags() snapshot serves both status() and preflightBlocked(), and the tmux and agent
 * rows build on the latter, so they agree with the status text. Actions are passed on to the
 * navigator, the URL opener, the clipboard or the desktop's file manager.
 */
#include "StatusPanelModel.h"

#include "StatusPanelQuitFlow.h"
#include "SurfaceNavigator.h"
#include "WindowLaunchSettings.h"

#include <Account/AccountSession.h>
#include <Account/RelayLatencyMonitor.h>
#include <Account/RelaySettings.h>
#include <DaemonProvisionCore/DaemonProvision.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Foundation/AppVersionInfo.h>
#include <Foundation/LanguageManager.h>
#include <Maintenance/UpdateChecker.h>
#include <Maintenance/UpdateInstaller.h>
#include <Platform/UrlOpener.h>
#include <Supervision/DaemonPairing.h>
#include <Supervision/DaemonProvisioning.h>
#include <Supervision/DaemonTool.h>
#include <Supervision/DesktopLaunchSafety.h>
#include <Supervision/StatusPoller.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

// The struct is copied, but its members are references, so each store must outlive this model.
StatusPanelModel::StatusPanelModel(const Stores &stores, QObject *parent) : QObject(parent), m_stores(stores)
{
    StatusPoller *poller = &m_stores.poller;
    // A getter that comes to read another poller property needs that property's signal in this
    // list, or the view keeps showing the old value.
    for (auto signal :
         {&StatusPoller::daemonStatusFreshChanged, &StatusPoller::isRunningChanged, &StatusPoller::pidChanged,
          &StatusPoller::isPairedChanged, &StatusPoller::isActivelyServingChanged, &StatusPoller::hasTmuxChanged,
          &StatusPoller::hasAgentBinaryChanged, &StatusPoller::hasAgentRunningChanged,
          &StatusPoller::preflightCheckedChanged, &StatusPoller::preflightProblemChanged,
          &StatusPoller::daemonAccessibilityGrantedChanged,
          &StatusPoller::daemonProvisionFailureChanged, &StatusPoller::daemonRollbackPinDigestChanged,
          &StatusPoller::permissionLostOnUpdateChanged, &StatusPoller::fdaNeededChanged,
          &StatusPoller::fdaNeededDismissedChanged, &StatusPoller::daemonIdentityMigrationNeededChanged,
          &StatusPoller::daemonIdentityMigrationDismissedChanged})
        connect(poller, signal, this, &StatusPanelModel::changed);
    RelayLatencyMonitor *latency = poller->latencyMonitor();
    connect(latency, &RelayLatencyMonitor::latencyMsChanged, this, &StatusPanelModel::changed);
    connect(latency, &RelayLatencyMonitor::hasErrorChanged, this, &StatusPanelModel::changed);
    connect(&m_stores.updateChecker, &UpdateChecker::resultChanged, this, &StatusPanelModel::changed);
    // latencyText() returns finished text rather than a key, so a language switch has to notify as
    // well.
    LanguageManager::follow(this, &StatusPanelModel::changed);
}

void StatusPanelModel::openPairChecklistIfAsked()
{
    DaemonPairing &pairing = m_stores.poller.pairing();
    if (!pairing.shouldShowPairChecklist())
        return;
    showSurface(QStringLiteral("setup-status"));
    // Clearing the request makes the next call return early; left set, each call would bring Setup
    // forward again.
    pairing.setShouldShowPairChecklist(false);
}

QString StatusPanelModel::version() const { return AppVersionInfo::version(); }
QString StatusPanelModel::versionLabel() const { return AppVersionInfo::versionLabel(); }
bool StatusPanelModel::isLocalBuild() const { return AppVersionInfo::buildChannel() == QLatin1String("local"); }
bool StatusPanelModel::updatesThroughPackageManager() const
{
    return DesktopLaunchSafety::isSystemInstallPath(DesktopLaunchSafety::bundlePath());
}
QString StatusPanelModel::buildSHA() const { return AppVersionInfo::buildSHA(); }
QString StatusPanelModel::buildTime() const { return AppVersionInfo::buildTime(); }

QString StatusPanelModel::installedAppPath() const
{
    return UpdateInstaller::installedAppPath();
}

QString StatusPanelModel::formattedBuildTime(const QString &buildTime)
{
    // "0930" becomes "09:30", while "930" fails the length test and "12a4" the digit test. Only
    // the shape is checked, not whether the digits form a real time of day.
    if (buildTime.size() != 4)
        return buildTime;
    for (const QChar c : buildTime) {
        if (!c.isDigit())
            return buildTime;
    }
    return buildTime.left(2) + QLatin1Char(':') + buildTime.right(2);
}

// Copies the poller's state into plain values, so the decision itself needs no poller. A field
// added to Flags must be filled here too, or it keeps its default and the decision never sees the
// real state.
StatusDecision::Flags StatusPanelModel::flags() const
{
    const StatusPoller &p = m_stores.poller;
    StatusDecision::Flags flags;
    flags.fresh = p.daemonStatusFresh();
    flags.running = p.isRunning();
    flags.activelyServing = p.isActivelyServing();
    flags.agentRunning = p.hasAgentRunning();
    flags.preflightChecked = p.preflightChecked();
    flags.paired = p.isPaired();
    flags.hasTmux = p.hasTmux();
    flags.hasAgentBinary = p.hasAgentBinary();
    flags.preflightProblem = p.preflightProblem();
    return flags;
}

StatusDecision StatusPanelModel::status() const { return StatusDecision::decide(flags()); }
bool StatusPanelModel::preflightBlocked() const { return StatusDecision::isPreflightBlocked(flags()); }

bool StatusPanelModel::showsPid() const
{
    // A pid from an earlier poll stays hidden while the status reads as checking.
    return m_stores.poller.daemonStatusFresh() && m_stores.poller.hasPid();
}

void StatusPanelModel::setOfferedInMainWindow(bool offered)
{
    if (m_offeredInMainWindow == offered)
        return;
    m_offeredInMainWindow = offered;
    Q_EMIT offeredInMainWindowChanged();
}

void StatusPanelModel::openInMainWindow()
{
    if (!m_offeredInMainWindow)
        return;
    // The window is asked for first, so whoever handles the signal finds that request already
    // made.
    m_stores.navigator.showMainWindow();
    Q_EMIT mainWindowPanelRequested();
}

bool StatusPanelModel::showsPreflightBusy() const
{
    // Freshness is not looked at, so this can hold while the status label still says checking.
    return m_stores.poller.isRunning() && !m_stores.poller.preflightChecked();
}

bool StatusPanelModel::showsPhoneBadge() const
{
    const StatusPoller &p = m_stores.poller;
    // Stricter than the active status, which decide() gives without waiting for the preflight.
    return p.isRunning() && p.preflightChecked() && p.isActivelyServing();
}

bool StatusPanelModel::showsProvisionFailure() const
{
    const StatusPoller &p = m_stores.poller;
    const auto failure = p.daemonProvisionFailure();
    // The failure is tested first because an empty optional must not be dereferenced. A recorded
    // failure stays hidden while the daemon runs or its status is not fresh.
    return failure && p.daemonStatusFresh() && !p.isRunning() && DaemonProvision::shouldPresentToUser(*failure);
}

QString StatusPanelModel::provisionFailureTitleKey() const
{
    // A switch needs a value even when no failure is on record. embeddedMissing has no case of its
    // own, so an empty record ends in the general "not running" title.
    switch (m_stores.poller.daemonProvisionFailure().value_or(DaemonProvision::Failure::embeddedMissing)) {
    case DaemonProvision::Failure::replacementRolledBack:
        return QStringLiteral("daemon_provision_failure.title.previous_daemon_restored");
    case DaemonProvision::Failure::liveReplaceRefused:
        return QStringLiteral("daemon_provision_failure.title.running_daemon_kept");
    default:
        return QStringLiteral("daemon_provision_failure.title.not_running");
    }
}

QString StatusPanelModel::provisionFailureReasonKey() const
{
    const auto failure = m_stores.poller.daemonProvisionFailure();
    return failure ? DaemonProvision::failureReasonKey(*failure) : QString();
}

bool StatusPanelModel::showsRollbackPin() const { return m_stores.poller.daemonRollbackPinDigest().has_value(); }

bool StatusPanelModel::showsIdentityMigration() const
{
    const StatusPoller &p = m_stores.poller;
    // The grant has three states: true, false and not known. Comparing with an optional holding
    // true keeps the notice for both false and not known; only a definite grant hides it.
    return p.daemonIdentityMigrationNeeded() && p.daemonAccessibilityGranted() != std::optional<bool>(true)
        && !p.daemonIdentityMigrationDismissed();
}

bool StatusPanelModel::showsPermissionLoss() const { return !m_stores.poller.permissionLostOnUpdate().isEmpty(); }

bool StatusPanelModel::showsFdaNeeded() const
{
    return m_stores.poller.hasFdaNeeded() && !m_stores.poller.fdaNeededDismissed();
}

// The counterpart of showsStartRow(): with a fresh status exactly one of the two holds, and
// without one neither does, so no control is offered on a guess.
bool StatusPanelModel::showsDaemonControls() const
{
    return m_stores.poller.daemonStatusFresh() && m_stores.poller.isRunning();
}

bool StatusPanelModel::showsStartRow() const
{
    // Whenever the daemon is known to be stopped, paired or not.
    const StatusPoller &p = m_stores.poller;
    return p.daemonStatusFresh() && !p.isRunning();
}

bool StatusPanelModel::showsTmuxRows() const { return preflightBlocked() && !m_stores.poller.hasTmux(); }

bool StatusPanelModel::showsGetAgentRow() const
{
    // A missing tmux comes first, as in decide(): with both tools missing only the tmux rows show,
    // and this row follows once tmux is found.
    return preflightBlocked() && m_stores.poller.hasTmux() && !m_stores.poller.hasAgentBinary();
}

QString StatusPanelModel::pairingRowTitleKey() const
{
    return m_stores.poller.isPaired() ? QStringLiteral("Re-pair with Code…") : QStringLiteral("Pair with Code…");
}

bool StatusPanelModel::showsUpdateSection() const
{
    return m_stores.updateChecker.kind() != UpdateChecker::Kind::None;
}

QString StatusPanelModel::latencyText() const
{
    const RelayLatencyMonitor *latency = m_stores.poller.latencyMonitor();
    // A measured value wins over an error, so with both present the number is shown. With neither,
    // no measurement has come in yet and the text says it is checking.
    if (const auto ms = latency->latencyMs())
        return LanguageManager::text(QStringLiteral("relay.latency"), {QString::number(*ms)});
    if (latency->hasError())
        return LanguageManager::text(QStringLiteral("unreachable"));
    return LanguageManager::text(QStringLiteral("checking…"));
}

QString StatusPanelModel::quitTitle() const
{
    // The name goes in as an argument, so each translation decides where it stands in the
    // sentence.
    return LanguageManager::text(QStringLiteral("menu.quit"), {QStringLiteral("Vorlix Desktop")});
}

void StatusPanelModel::shown()
{
    // This runs ahead of the test-host exit, so a test that shows the panel still goes through the
    // guidance but triggers no account check and no poll.
    openPermissionsGuidanceIfNeeded();
    if (VorlixIdentity::isRunningInTestHost())
        return;
    m_stores.accountSession.validateStoredIdentity();
    m_stores.poller.refreshStatus();
}

void StatusPanelModel::showSurface(const QString &surfaceID)
{
    m_stores.navigator.showSurface(surfaceID);
}

void StatusPanelModel::openPermissionsGuidanceIfNeeded()
{
    UserDefaults &defaults = DesktopIsolation::defaults();
    const QString key = QString::fromLatin1(permissionOnboardingSeenKey);
    if (defaults.value(key).toBool())
        return;
    // Stored before the surface appears, so an app closed within the 600 ms delay does not offer
    // the guidance again at its next start.
    defaults.setValue(key, true);
    m_stores.navigator.showSurfaceLater(QStringLiteral("setup-status"), 600);
}

bool StatusPanelModel::openWebPage(const QString &url)
{
    return m_stores.urlOpener.open(QUrl(url));
}

void StatusPanelModel::openDownloadPage()
{
    m_stores.urlOpener.open(DaemonProvisioning::downloadPageUrl());
}

void StatusPanelModel::openAgentSetupPage()
{
    openWebPage(QStringLiteral("https://docs.anthropic.com/en/docs/claude-code/setup"));
}

void StatusPanelModel::openHelpPage()
{
    m_stores.urlOpener.open(m_stores.poller.pairing().quickstartURL());
}

void StatusPanelModel::revealDaemonBinary()
{
    revealInFileManager(DaemonTool::binaryPath());
}

void StatusPanelModel::revealInFileManager(const QString &path)
{
    const QUrl file = QUrl::fromLocalFile(path);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    // ShowItems expects URIs rather than plain paths. Its second argument is a start-up
    // notification id, left empty here.
    call << QStringList{file.toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Blocks the calling thread for up to 3 seconds. A timeout or an error comes back as
        // another message type and falls through to the folder below.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
    }
    // absolutePath() is the parent folder: for "/opt/app/tool" this opens "/opt/app", without
    // selecting the file.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void StatusPanelModel::copyText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}
