#pragma once

#include "LocalServerPortListModel.h"
#include "LocalServersStore.h"

#include <Account/MachinePickerListModel.h>

#include <QCoro/QCoroTask>

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ActiveMachineStore;

// What the Local Servers page shows and does, over its own store: the machine
// picker bound to the app's active machine (picking a computer here switches
// every surface; the store follows the active machine whenever it is listed),
// the page's content for the store's state, the chosen computer's ports in
// two sections with each row's actions and whether one runs, and the add bar.
// Main thread.
class LocalServersPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by LocalServersPages.createPage.")
    Q_PROPERTY(LocalServersStore *store READ store CONSTANT)
    Q_PROPERTY(MachinePickerListModel *pickerItems READ pickerItems CONSTANT)
    Q_PROPERTY(bool pickerHasSelection READ pickerHasSelection NOTIFY stateChanged)
    Q_PROPERTY(qint64 pickerSelectedId READ pickerSelectedId NOTIFY stateChanged)
    Q_PROPERTY(bool pickerLoading READ pickerLoading NOTIFY stateChanged)
    Q_PROPERTY(Content content READ content NOTIFY stateChanged)
    Q_PROPERTY(bool thisComputerSelected READ thisComputerSelected NOTIFY stateChanged)
    Q_PROPERTY(qint64 selectedDaemonId READ selectedDaemonId NOTIFY stateChanged)
    Q_PROPERTY(bool selectedIsLocal READ selectedIsLocal NOTIFY stateChanged)
    // The chosen computer's own load (loaded without any port reads as empty).
    Q_PROPERTY(LoadState selectedState READ selectedState NOTIFY stateChanged)
    // The chosen computer's shared (pinned) ports, then the ones its daemon discovered.
    Q_PROPERTY(LocalServerPortListModel *ports READ ports CONSTANT)
public:
    // What fills the page under the add bar.
    enum class Content { Selected, SwitchMachine, Loading, Nothing, Empty, NeedsSignIn, Failed };
    Q_ENUM(Content)
    enum class Section { Pinned, Discovered };
    Q_ENUM(Section)

    LocalServersPage(LocalServersStore::Dependencies store, ActiveMachineStore &active, QObject *parent = nullptr);

    LocalServersStore *store() const { return m_store; }
    MachinePickerListModel *pickerItems() const { return m_picker; }
    bool pickerHasSelection() const { return m_pickerSelection.has_value(); }
    qint64 pickerSelectedId() const { return m_pickerSelection.value_or(0); }
    bool pickerLoading() const;
    Content content() const;
    bool thisComputerSelected() const;
    qint64 selectedDaemonId() const { return m_store->selectedDaemonId().value_or(0); }
    bool selectedIsLocal() const { return thisComputerSelected(); }
    LoadState selectedState() const;
    LocalServerPortListModel *ports() const { return m_ports; }

    // The page came on screen: a refresh starts and the store follows the active machine.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void refresh() { m_store->load(); }
    // The user picked a picker row.
    Q_INVOKABLE void pick(qint64 id);
    // Whether the Add button is enabled for this port text.
    Q_INVOKABLE bool canAdd(const QString &portText) const;
    // Adds the port to this computer's allowlist; addFinished() follows the
    // attempt (whatever came of it). False when the input is not accepted.
    Q_INVOKABLE bool submitAdd(const QString &portText, const QString &labelText);
    // A row's actions; nothing while the row's action runs.
    Q_INVOKABLE void openPort(Section section, qint64 port);
    Q_INVOKABLE void sharePort(Section section, qint64 port);
    Q_INVOKABLE void removePort(Section section, qint64 port);

Q_SIGNALS:
    void stateChanged();
    void addFinished();

private:
    enum class Action { Open, Share, Remove };
    void run(Action action, Section section, qint64 port);
    QCoro::Task<> runAction(Action action, int64_t daemonId, LocalServerPort port);
    QCoro::Task<> addAsync(int64_t port, QString label);
    void align();
    void rebuild();

    LocalServersStore *m_store;
    ActiveMachineStore &m_active;
    MachinePickerListModel *m_picker;
    LocalServerPortListModel *m_ports;
    std::optional<int64_t> m_pickerSelection;
    QSet<QString> m_busy;
};
