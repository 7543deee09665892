#pragma once

#include <RelayClientCore/LocalServerPort.h>

#include <Foundation/KeyedListModel.h>

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One port row of a Local Servers section: the port and what its row shows
// and offers.
struct LocalServerPortRow {
    LocalServerPort port;
    QString title;
    QString scope;
    QString key;
    bool busy = false;
    bool showsOpen = false;
    bool showsShare = false;
    bool showsRemove = false;
    bool operator==(const LocalServerPortRow &) const = default;
};

// The port rows of one section of the Local Servers page, keyed by their key.
class LocalServerPortListModel : public KeyedListModel<LocalServerPortRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a Local Servers page.")
public:
    using Row = LocalServerPortRow;
    enum Role {
        PortRole = Qt::UserRole + 1,
        ProcessRole,
        BindAddrRole,
        ListeningRole,
        TitleRole,
        ScopeRole,
        KeyRole,
        BusyRole,
        ShowsOpenRole,
        ShowsShareRole,
        ShowsRemoveRole,
    };

    explicit LocalServerPortListModel(QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;
    // The row of a port, or null.
    const Row *find(int64_t port) const;

protected:
    QString keyOf(const Row &row) const override { return row.key; }
    QVariant rowData(const Row &row, int role) const override;
};
