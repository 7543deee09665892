/*
 * Shows, tracks and closes the alert for a daemon that could not be provisioned.
 * recordDaemonProvisionFailure() polls first and then calls in here, where the failure must still
 * hold on a fresh status. The open alert lives in m_daemonProvisionAlert, which the interface
 * reads as a map, and a monitor runs for as long as it is set. Dismissal or a button press stops
 * the monitor and clears it.
 */
#include "StatusPoller.h"

#include <Account/AccountBuildSettings.h>
#include <Account/DesktopUrlOpener.h>
#include <Foundation/LanguageManager.h>

#include <QVariantMap>

void StatusPoller::showDaemonProvisionFailureIfStillCurrent(DaemonProvision::Failure failure)
{
    // Decided on a fresh reading: a daemon that runs again never gets the alert.
    if (m_daemonProvisionFailure != failure || !m_daemonStatusFresh || m_isRunning
        || !DaemonProvision::shouldPresentToUser(failure) || m_daemonProvisionAlert)
        return;
    const LanguageManager &language = LanguageManager::shared();
    const QString tailKey = failure == DaemonProvision::Failure::liveReplaceRefused
        ? QStringLiteral("daemon_provision_failure.restart.body")
        : QStringLiteral("daemon_provision_failure.restart.manual");
    ProvisionAlert alert;
    alert.failure = failure;
    alert.title = language.L(DaemonProvision::presentationTitleKey(failure));
    alert.informativeText = DaemonProvision::failureReason(failure) + QStringLiteral("\n\n") + language.L(tailKey);
    // Positions matter: respondToDaemonProvisionAlert() receives the index, 0 for restart and 1
    // for download.
    alert.buttons = {language.L(QStringLiteral("Restart Daemon")),
                     language.L(QStringLiteral("daemon_provision_failure.download")),
                     language.L(QStringLiteral("OK"))};
    // Stored before the signals go out, so a slot that reads daemonProvisionAlertValue() sees the
    // new alert.
    m_daemonProvisionAlert = alert;
    emit daemonProvisionAlertChanged();
    startDaemonProvisionAlertMonitor();
    emit daemonProvisionFailureAlertRequested(DaemonProvision::presentationTitleKey(failure), alert.informativeText);
}

QVariant StatusPoller::daemonProvisionAlertValue() const
{
    if (!m_daemonProvisionAlert)
        return {};
    return QVariantMap{{QStringLiteral("failure"), DaemonProvision::rawValue(m_daemonProvisionAlert->failure)},
                       {QStringLiteral("title"), m_daemonProvisionAlert->title},
                       {QStringLiteral("informativeText"), m_daemonProvisionAlert->informativeText},
                       {QStringLiteral("buttons"), m_daemonProvisionAlert->buttons}};
}

void StatusPoller::startDaemonProvisionAlertMonitor()
{
    // The polls let a daemon that runs again take the alert down.
    m_daemonProvisionAlertMonitor.start();
}

void StatusPoller::dismissDaemonProvisionFailureAlert()
{
    // The override replaces the whole dismissal: the stored alert and the monitor are left as they
    // are.
    if (m_daemonProvisionAlertDismissOverride) {
        m_daemonProvisionAlertDismissOverride();
        return;
    }
    if (!m_daemonProvisionAlert)
        return;
    m_daemonProvisionAlertMonitor.stop();
    m_daemonProvisionAlert.reset();
    emit daemonProvisionAlertChanged();
}

void StatusPoller::respondToDaemonProvisionAlert(int button)
{
    // Closed before the button is acted on, so a failure during the restart is not held back by
    // the old alert. Any index other than 0 or 1 just closes it.
    if (m_daemonProvisionAlert) {
        m_daemonProvisionAlertMonitor.stop();
        m_daemonProvisionAlert.reset();
        emit daemonProvisionAlertChanged();
    }
    if (button == 0) {
        cleanRestartDaemon();
    } else if (button == 1) {
        // An injected opener takes precedence over the shared desktop one.
        UrlOpener &opener = m_urlOpener ? *m_urlOpener : static_cast<UrlOpener &>(DesktopUrlOpener::shared());
        opener.open(downloadPageUrl());
    }
}

QUrl StatusPoller::downloadPageUrl()
{
    return QUrl(AccountBuildSettings::websiteGlobalBase() + QStringLiteral("/download"));
}
