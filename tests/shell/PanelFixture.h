#pragma once

// The status panel's model over the app's stores (built as the app builds
// them), with the update checker and the tmux setup as fakes of the same
// classes that record what the panel asks of them, and the states the panel
// shows set through the stores' own operations. Used by the panel's Qt Quick
// Test (as the singleton VorlixTest.Fixture) and its render test.

#include <App/AppContext.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Platform/InMemoryUrlOpener.h>
#include <Supervision/DaemonStatusSnapshot.h>
#include <UpdateCheckerCore/FdaNeededMarker.h>
#include <UpdateCheckerCore/PermissionLossMarker.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QVariantMap>

// Counts the checks the panel asks for.
class RecordingUpdateChecker : public UpdateChecker {
    Q_OBJECT
    Q_PROPERTY(int checks MEMBER checks NOTIFY checked)
public:
    RecordingUpdateChecker() : UpdateChecker(nullptr) {}
    Q_INVOKABLE void check()
    {
        ++checks;
        Q_EMIT checked();
    }
    int checks = 0;
Q_SIGNALS:
    void checked();
};

// Records the tmux setup steps the panel asks for, in order.
class RecordingTmuxSetup : public TmuxSetupManager {
    Q_OBJECT
    Q_PROPERTY(QStringList calls MEMBER calls NOTIFY called)
public:
    RecordingTmuxSetup() : TmuxSetupManager(TmuxSetupManager::Dependencies{}) {}
    Q_INVOKABLE void resetToIdle()
    {
        record(QStringLiteral("resetToIdle"));
        TmuxSetupManager::resetToIdle();
    }
    Q_INVOKABLE void refresh() { record(QStringLiteral("refresh")); }
    Q_INVOKABLE void setup() { record(QStringLiteral("setup")); }
    QStringList calls;
Q_SIGNALS:
    void called();

private:
    void record(const QString &call)
    {
        calls << call;
        Q_EMIT called();
    }
};

class PanelFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(StatusPanelModel *model READ model CONSTANT)
    Q_PROPERTY(StatusPoller *poller READ poller CONSTANT)
    Q_PROPERTY(DaemonPairing *pairing READ pairing CONSTANT)
    Q_PROPERTY(RecordingUpdateChecker *updateChecker READ updateChecker CONSTANT)
    Q_PROPERTY(UpdateInstaller *installer READ installer CONSTANT)
    Q_PROPERTY(RecordingTmuxSetup *tmuxSetup READ tmuxSetup CONSTANT)
    Q_PROPERTY(AccountSession *session READ session CONSTANT)
public:
    PanelFixture()
        : m_app(AppContext::Options{StatusPoller::Startup::Manual, nullptr, &m_browser}),
          m_model({m_app.poller, m_app.relaySettings, m_checker, m_app.updateInstaller, m_tmux,
                   m_app.agentPermissions, m_app.envProvisioner, m_app.crashReporting, m_app.activityRecording,
                   m_app.windowLaunchSettings, m_app.accountSession, m_app.quitFlow, m_app.navigator, m_browser})
    {
        // The shell's views are checked on the plain glass: the wallpaper is
        // removed before the first-launch picture is put in place.
        m_app.wallpaper.clearWallpaper();
        reset();
    }

    AppContext &app() { return m_app; }
    StatusPanelModel *model() { return &m_model; }
    StatusPoller *poller() { return &m_app.poller; }
    DaemonPairing *pairing() { return &m_app.pairing; }
    RecordingUpdateChecker *updateChecker() { return &m_checker; }
    UpdateInstaller *installer() { return &m_app.updateInstaller; }
    RecordingTmuxSetup *tmuxSetup() { return &m_tmux; }
    AccountSession *session() { return &m_app.accountSession; }
    // The pages the panel opened in the browser.
    const QList<QUrl> &openedPages() const { return m_browser.opened(); }

    Q_INVOKABLE void signIn() { m_app.accountSession.markSignedIn(7, QStringLiteral("Ada"), std::nullopt); }
    Q_INVOKABLE void signOut() { m_app.accountSession.markSignedOut(); }

    // Back to a stopped, unpaired daemon with a finished preflight that found
    // tmux and an agent, nothing on record and no update result.
    Q_INVOKABLE void reset()
    {
        m_app.provisioning.applyOutcome(ProvisionWorkOutcome::provisioned(false, false, nullptr, std::nullopt));
        setIdentityMigration(false, false);
        setPermissionLost({});
        setFdaNeeded(false);
        m_checker.setResult(UpdateChecker::Result::none());
        m_checker.checks = 0;
        m_app.updateInstaller.reset();
        m_tmux.setState({});
        m_tmux.calls.clear();
        setDaemon({});
        qunsetenv("APPIMAGE");
    }

    // Where the app's AppImage runtime says the app lives, as it says it at start.
    Q_INVOKABLE void setAppImage(const QString &path) { qputenv("APPIMAGE", path.toUtf8()); }

    // The daemon's status and the preflight, by name: fresh (true), running,
    // paired, pid, accessibility ("granted", "denied", absent), and the
    // preflight's hasTmux (true), hasAgentBinary (true), hasAgentRunning,
    // preflightChecked (true), isActivelyServing.
    Q_INVOKABLE void setDaemon(const QVariantMap &values)
    {
        DaemonStatusSnapshot snapshot;
        snapshot.isRunning = values.value(QStringLiteral("running")).toBool();
        snapshot.isPaired = values.value(QStringLiteral("paired")).toBool();
        if (values.contains(QStringLiteral("pid")))
            snapshot.pid = values.value(QStringLiteral("pid")).toLongLong();
        const QString accessibility = values.value(QStringLiteral("accessibility")).toString();
        if (!accessibility.isEmpty())
            snapshot.daemonAccessibilityGranted = accessibility == QLatin1String("granted");
        m_app.poller.applyDaemonStatus(snapshot);
        if (!values.value(QStringLiteral("fresh"), true).toBool())
            m_app.daemonStatus.markStale();
        m_app.daemonStatus.setActivelyServing(values.value(QStringLiteral("isActivelyServing")).toBool());
        if (values.value(QStringLiteral("preflightChecked"), true).toBool())
            m_app.poller.preflight().apply(values.value(QStringLiteral("hasTmux"), true).toBool(),
                                        values.value(QStringLiteral("hasAgentBinary"), true).toBool(),
                                        AgentRunningCheck::answered(values.value(QStringLiteral("hasAgentRunning")).toBool()));
    }
    // A provisioning failure on record, by its raw value.
    Q_INVOKABLE void setProvisionFailure(const QString &failure)
    {
        if (const auto parsed = DaemonProvision::failureFromRawValue(failure))
            m_app.provisioning.recordFailure(*parsed);
    }
    Q_INVOKABLE void setRollbackPin(const QString &digest)
    {
        m_app.provisioning.applyOutcome(ProvisionWorkOutcome::keepInstalled(false, digest));
    }
    Q_INVOKABLE void setIdentityMigration(bool needed, bool dismissed)
    {
        UserDefaults &defaults = DesktopIsolation::defaults();
        defaults.setValue(QLatin1String(UpdateMarkers::identityMigrationNeededKey), needed);
        defaults.setValue(QLatin1String(UpdateMarkers::identityMigrationDismissedKey), dismissed);
        m_app.updateMarkers.loadIdentityMigrationFlags();
    }
    Q_INVOKABLE void setPermissionLost(const QStringList &lost)
    {
        writeMarker(QString::fromLatin1(PermissionLossMarker::fileName),
                    lost.isEmpty() ? QByteArray()
                                   : "{\"lost\":[\"" + lost.join(QStringLiteral("\",\"")).toUtf8() + "\"]}");
    }
    Q_INVOKABLE void setFdaNeeded(bool needed)
    {
        writeMarker(QString::fromLatin1(FdaNeededMarker::fileName),
                    needed ? QByteArray("{\"paneId\":\"%1\",\"path\":\"/x\",\"ts\":1}") : QByteArray());
    }
    Q_INVOKABLE void setUpdate(const QVariantMap &values)
    {
        const QString kind = values.value(QStringLiteral("kind")).toString();
        const int build = values.value(QStringLiteral("build")).toInt();
        UpdateChecker::Result result;
        if (kind == QLatin1String("upToDate"))
            result = UpdateChecker::Result::upToDate(build);
        else if (kind == QLatin1String("failed"))
            result = UpdateChecker::Result::failed(values.value(QStringLiteral("message")).toString());
        else if (kind == QLatin1String("checking"))
            result = UpdateChecker::Result::checking();
        else if (kind == QLatin1String("pendingRestart"))
            result = UpdateChecker::Result::pendingRestart();
        else if (kind == QLatin1String("updateAvailable"))
            result = UpdateChecker::Result::updateAvailable(values.value(QStringLiteral("version")).toString(), build,
                                                            values.value(QStringLiteral("dmgURL")).toString());
        m_checker.setResult(result);
    }
    Q_INVOKABLE void setInstall(const QVariantMap &values)
    {
        const QString kind = values.value(QStringLiteral("kind")).toString();
        UpdateInstaller::State state;
        if (kind == QLatin1String("installing"))
            state = UpdateInstaller::State::installing(values.value(QStringLiteral("progress")).toString());
        else if (kind == QLatin1String("failed"))
            state = UpdateInstaller::State::failed(values.value(QStringLiteral("output")).toString());
        m_app.updateInstaller.setState(state);
        if (values.contains(QStringLiteral("fraction")))
            m_app.updateInstaller.setProgressFraction(values.value(QStringLiteral("fraction")).toDouble());
    }
    Q_INVOKABLE void setTmuxFailure(const QString &message)
    {
        // A text with no table entry shows as it stands.
        m_tmux.setState({TmuxSetupManager::Kind::Failed, message, {}});
    }

private:
    void writeMarker(const QString &name, const QByteArray &contents)
    {
        const QString path = VorlixIdentity::resolveHome() + QLatin1Char('/') + name;
        QFile::remove(path);
        if (!contents.isEmpty()) {
            QDir().mkpath(VorlixIdentity::resolveHome());
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(contents);
        }
        m_app.updateMarkers.read();
    }

    InMemoryUrlOpener m_browser;
    AppContext m_app;
    RecordingUpdateChecker m_checker;
    RecordingTmuxSetup m_tmux;
    StatusPanelModel m_model;
};
