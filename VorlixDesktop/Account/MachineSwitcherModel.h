#pragma once

#include "MachinePickerItem.h"
#include "MachinePickerListModel.h"
#include "MyMacsStore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>
#include <QVariantList>

class ActiveMachineStore;

// The state behind the machine switcher: the account's Macs as menu entries
// (this Mac first, or a fallback This Mac row when the account does not list
// it), which entry stands for the active machine, and choosing one. Main
// thread only.
class MachineSwitcherModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by AccountPages.createMachineSwitcher.")
    Q_PROPERTY(MachinePickerListModel *items READ itemList CONSTANT)
    // Whether an entry stands for the active machine, and which.
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY itemsChanged)
    Q_PROPERTY(qint64 selectedId READ selectedIdValue NOTIFY itemsChanged)
    Q_PROPERTY(QString refreshTitle READ refreshTitle NOTIFY itemsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    // The account's computers' load, as the list's store has it.
    Q_PROPERTY(LoadState loadState READ loadState NOTIFY loadingChanged)
public:
    // A Macs list and the active machine (both must outlive the model).
    MachineSwitcherModel(MyMacsStore &store, ActiveMachineStore &active, QObject *parent = nullptr);

    const QList<MachinePickerItem> &items() const { return m_items; }
    MachinePickerListModel *itemList() const { return m_list; }
    std::optional<int64_t> selectedId() const;
    bool hasSelection() const { return selectedId().has_value(); }
    qint64 selectedIdValue() const { return selectedId().value_or(0); }
    QString refreshTitle() const;
    bool isLoading() const;
    const LoadState &loadState() const { return m_store.loadState(); }

    // Reloads the account's Macs.
    Q_INVOKABLE void refresh();
    // Makes the entry with this id the active machine: a local entry selects
    // this Mac, any other the remote Mac by its id and title.
    Q_INVOKABLE void choose(qint64 id);

    // The entries for a Macs list, in its order: local ones first, or the
    // fallback This Mac row when none is local.
    static QList<MachinePickerItem> buildItems(const QList<MyMacsStore::Machine> &machines,
                                               const QString &thisMacTitle);

Q_SIGNALS:
    void itemsChanged();
    void loadingChanged();

private:
    void connectSources();
    void rebuild();
    ActiveMachineStore &active() const { return m_active; }

    MyMacsStore &m_store;
    ActiveMachineStore &m_active;
    QList<MachinePickerItem> m_items;
    MachinePickerListModel *m_list = nullptr;
};
