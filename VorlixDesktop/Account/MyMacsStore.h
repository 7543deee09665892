#pragma once

#include <Foundation/LoadState.h>

#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayDaemon.h>

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <QCoroTask>

#include <memory>

class MachineName;

// The signed-in account's Macs for the machine switcher: revoked ones left
// out, this computer recognised and listed first, then connected Macs, then
// the most recently seen. Its load state is the shared one: a failure is kept
// as the relay's refusal and worded when shown. Main thread only.
class MyMacsStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the machine switcher with a relay client")
    Q_PROPERTY(int count READ count NOTIFY machinesChanged)
    Q_PROPERTY(LoadState loadState READ loadState NOTIFY loadStateChanged)
public:
    struct Machine {
        RelayDaemon daemon;
        bool isThisMac = false;
        bool operator==(const Machine &) const = default;
    };

    // `machineNames` null: the system's host-name service.
    MyMacsStore(RelayClient client, QString localHostName, std::shared_ptr<MachineName> machineNames = nullptr,
                QObject *parent = nullptr);

    const QList<Machine> &machines() const { return m_machines; }
    int count() const { return int(m_machines.size()); }
    const LoadState &loadState() const { return m_loadState; }

    QCoro::Task<> loadAsync();
    Q_INVOKABLE void load();

    static QList<Machine> resolvedMachines(const QList<RelayDaemon> &daemons, const QStringList &localIdentities);

Q_SIGNALS:
    void machinesChanged();
    void loadStateChanged();

private:
    void setLoadState(const LoadState &state);

    QList<Machine> m_machines;
    LoadState m_loadState;
    RelayClient m_client;
    QString m_localHostName;
    std::shared_ptr<MachineName> m_machineNames;
};
