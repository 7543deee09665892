#pragma once

#include "ListeningSocketScan.h"
#include "MachinePortsGroup.h"
#include "PortAllowlistStore.h"

#include <Foundation/ActionOutcome.h>
#include <Account/LocalMachineIdentity.h>
#include <RelayClientCore/RelayClient.h>

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

class MachineName;
class ProcessRunner;
class UrlOpener;
class UserDefaults;

// The Local Servers page's store: the account's computers as the relay lists
// them (revoked ones left out, this computer recognised and first), each with
// the ports development servers listen on there, loaded in parallel; the
// chosen computer, kept across launches; and the port actions (add and remove
// on this computer's allowlist, pin a discovered port, open a port here or
// through a relay tunnel). When the relay lists no computer (signed out,
// failing, none active) this computer is shown alone with its allowlisted
// ports matched against the sockets listening now. Every refresh carries a
// generation: what an older refresh brings back late is dropped. Failures are
// worded when shown (RelayFailure). Main thread.
class LocalServersStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made with its page by LocalServersPages.createPage.")
    Q_PROPERTY(LoadState loadState READ loadState NOTIFY loadStateChanged)
    Q_PROPERTY(ActionOutcome actionOutcome READ actionOutcome NOTIFY actionOutcomeChanged)
    // This computer's allowlist file does not read (kept as it is).
    Q_PROPERTY(QString allowlistWarning READ allowlistWarning NOTIFY allowlistWarningChanged)
public:

    struct Dependencies {
        RelayClient client;
        PortAllowlistStore allowlist;
        // This computer's host name as the process reports it.
        QString localHostName;
        // The system's other names for this computer (null: the host-name service).
        std::shared_ptr<MachineName> machineNames;
        UrlOpener &urlOpener;
        // Runs the socket listing.
        ProcessRunner &processRunner;
        // Where the chosen computer is remembered.
        UserDefaults &defaults;
    };

    static constexpr char selectedDaemonKey[] = "vorlix.localServers.selectedDaemonId";

    explicit LocalServersStore(Dependencies dependencies, QObject *parent = nullptr);
    ~LocalServersStore() override;

    const QList<MachinePortsGroup> &machines() const { return m_machines; }
    // Unavailable: signed out with nothing of this computer to show.
    const LoadState &loadState() const { return m_loadState; }
    const ActionOutcome &actionOutcome() const { return m_actionOutcome; }
    // Worded when read.
    QString allowlistWarning() const;
    std::optional<int64_t> selectedDaemonId() const { return m_selectedDaemonId; }
    const MachinePortsGroup *selectedMachine() const;
    const PortAllowlistStore &allowlist() const { return m_deps.allowlist; }

    // Starts a refresh and returns at once.
    Q_INVOKABLE void load();
    QCoro::Task<> refresh();
    // Selects a listed computer and remembers it; an id no group carries is ignored.
    void selectMachine(int64_t daemonId);

    // ---- port actions: failures end in actionOutcome --------------------------
    QCoro::Task<> addPort(int64_t port, QString label);
    QCoro::Task<> removePort(int64_t port, int64_t daemonId);
    QCoro::Task<> pinDiscovered(LocalServerPort port, int64_t daemonId);
    QCoro::Task<> openPort(LocalServerPort port, int64_t daemonId);

    // What a failed tunnel shows: a refusal as the relay gave it, the generic
    // text for anything else.
    static RelayFailure tunnelFailure(const std::exception_ptr &error);

    // The remembered id when a group carries it, else this computer's, else the first.
    static std::optional<int64_t> resolveSelection(const QList<MachinePortsGroup> &machines,
                                                   std::optional<int64_t> remembered);
    // This computer's allowlisted ports (pinned), each matched with its live socket.
    static QList<LocalServerPort> fallbackPorts(const QList<PortAllowlistStore::Entry> &entries,
                                                const ListeningSocketScan::Table &live);
    static QCoro::Task<QStringList> localIdentityCandidates(QString primaryHostName,
                                                            std::shared_ptr<MachineName> names = nullptr)
    {
        return LocalMachineIdentity::localIdentityCandidates(std::move(primaryHostName), std::move(names));
    }
    static LocalMachineIdentity::Resolution resolveLocal(const QList<RelayDaemon> &daemons,
                                                         const QStringList &localIdentities)
    {
        return LocalMachineIdentity::resolveLocal(daemons, localIdentities);
    }

Q_SIGNALS:
    void machinesChanged();
    void loadStateChanged();
    void actionOutcomeChanged();
    void allowlistWarningChanged();
    void selectionChanged();

private:
    // Why this computer is shown alone: none means the relay listed no active computer.
    struct Fallback {
        enum class Kind { NoMachines, SignedOut, Failed };
        Kind kind = Kind::NoMachines;
        RelayFailure failure;
    };
    struct LocalPorts {
        QList<LocalServerPort> ports;
        PortAllowlistStore::Contents allowlist;
    };

    bool current(quint64 generation) const { return generation == m_generation; }
    QCoro::Task<> loadPortsConcurrently(QList<RelayDaemon> daemons, quint64 generation);
    QCoro::Task<> loadPorts(int64_t daemonId, bool isLocal, quint64 generation);
    QCoro::Task<> applyLocalFallback(Fallback reason, quint64 generation);
    QCoro::Task<LocalPorts> localFallbackPorts();
    void applyAllowlistContents(const PortAllowlistStore::Contents &contents);
    void reconcileOverallLoadState();
    void reconcileSelection();
    void setMachines(const QList<MachinePortsGroup> &machines);
    MachinePortsGroup *group(int64_t daemonId);
    const MachinePortsGroup *group(int64_t daemonId) const;
    void setLoadState(const LoadState &state);
    void setActionOutcome(const ActionOutcome &outcome);
    void setSelected(std::optional<int64_t> id);

    Dependencies m_deps;
    QList<MachinePortsGroup> m_machines;
    LoadState m_loadState;
    ActionOutcome m_actionOutcome;
    // Why this computer's allowlist file does not read (none when it reads or is missing).
    std::optional<QString> m_allowlistProblem;
    std::optional<int64_t> m_selectedDaemonId;
    quint64 m_generation = 0;
};
