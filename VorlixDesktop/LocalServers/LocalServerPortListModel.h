#pragma once

#include <RelayClientCore/LocalServerPort.h>

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The port rows of one section of the Local Servers page, each with what the
// row shows and offers. Rows are keyed by port: a change of their state
// updates them in place.
class LocalServerPortListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a Local Servers page.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Row {
        LocalServerPort port;
        QString title;
        QString scope;
        QString key;
        bool busy = false;
        bool showsOpen = false;
        bool showsShare = false;
        bool showsRemove = false;
        bool operator==(const Row &) const = default;
    };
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

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }
    void setRows(const QList<Row> &rows);
    // The row of a port, or null.
    const Row *find(int64_t port) const;

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};
