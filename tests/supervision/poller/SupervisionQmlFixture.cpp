// The supervisor's dialogs in Qt Quick Tests run against the app's stores
// (built as the app builds them) over a stand-in tool in the temporary home;
// pairing is a fake of the same class that records the answers it is handed.

#include "support/QuickTestFixtures.h"
#include "support/SupervisorRig.h"

#include <Platform/InMemoryUrlOpener.h>

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QStringList>

namespace {

// Records the dialogs' answers instead of pairing or changing the relay.
class RecordingPairing : public DaemonPairing {
    Q_OBJECT
    Q_PROPERTY(QStringList codes MEMBER codes NOTIFY recorded)
    Q_PROPERTY(QStringList relays MEMBER relays NOTIFY recorded)
    Q_PROPERTY(int resets MEMBER resets NOTIFY recorded)
public:
    using DaemonPairing::DaemonPairing;
    Q_INVOKABLE void submitPairCode(const QString &typed)
    {
        codes << typed;
        Q_EMIT recorded();
    }
    Q_INVOKABLE void submitCustomRelay(const QString &typed)
    {
        relays << typed;
        Q_EMIT recorded();
    }
    Q_INVOKABLE void resetRelayToAutomatic()
    {
        ++resets;
        Q_EMIT recorded();
    }
    QStringList codes;
    QStringList relays;
    int resets = 0;
Q_SIGNALS:
    void recorded();
};

class SupervisionQmlFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(StatusPoller *poller READ poller CONSTANT)
    Q_PROPERTY(DaemonPairing *pairing READ pairing CONSTANT)
    Q_PROPERTY(DaemonProvisioning *provisioning READ provisioning CONSTANT)
    Q_PROPERTY(AgentSetup *agents READ agents CONSTANT)
    Q_PROPERTY(int openedPages READ openedPages)
public:
    SupervisionQmlFixture() : m_rig(StatusPoller::Startup::Manual, nullptr, &m_browser),
          m_pairing(m_rig.context.daemonTool, m_rig.context.provisioning, m_rig.context.daemonStatus,
                    m_rig.context.relaySettings, m_rig.context.relayHealth)
    {
    }

    StatusPoller *poller() { return &m_rig.poller; }
    DaemonPairing *pairing() { return &m_pairing; }
    DaemonProvisioning *provisioning() { return &m_rig.context.provisioning; }
    AgentSetup *agents() { return &m_rig.context.agentSetup; }
    int openedPages() const { return int(m_browser.opened().size()); }

    // A stand-in tool in the temporary home that reports the daemon down.
    Q_INVOKABLE void installStoppedTool()
    {
        const QString bin = DaemonTool::binaryPath();
        QDir().mkpath(QFileInfo(bin).path());
        QFile file(bin);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write("#!/bin/sh\necho 'launchd loaded : no'\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A provisioning failure the user is shown (the alert follows a fresh poll).
    Q_INVOKABLE void recordReplacementFailure()
    {
        m_rig.context.provisioning.recordFailure(DaemonProvision::Failure::replacementFailed);
    }
    // Provisioning that keeps the installed daemon clears any failure.
    Q_INVOKABLE void clearFailure()
    {
        m_rig.context.provisioning.applyOutcome(ProvisionWorkOutcome::keepInstalled(false, std::nullopt));
    }
    Q_INVOKABLE void raiseError(const QString &message) { Q_EMIT m_rig.poller.errorRaised(message); }

private:
    InMemoryUrlOpener m_browser;
    SupervisorRig m_rig;
    RecordingPairing m_pairing;
};

// One fixture per engine, made when its QML first asks for it.
const bool installed = QuickTestFixtures::add([](QQmlEngine &) {
    static const int type = qmlRegisterSingletonType<SupervisionQmlFixture>(
        "VorlixTest", 1, 0, "Fixture", [](QQmlEngine *, QJSEngine *) { return new SupervisionQmlFixture; });
    Q_UNUSED(type);
});

} // namespace

#include "SupervisionQmlFixture.moc"
