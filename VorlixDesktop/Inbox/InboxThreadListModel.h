#pragma once

#include "InboxRowsModel.h"

#include <RelayClientCore/InboxThread.h>

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The account's agent threads, in display order, for the Inbox page's rows.
class InboxThreadListModel : public InboxRowsModel<InboxThread> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Published by the Inbox store")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        SlugRole = Qt::UserRole + 1,
        DisplayRole,
        AgentColorRole,
        LastPreviewRole,
        LastAtMsRole,
        UnreadCountRole,
        PaneIdRole,
        PaneLabelRole,
        EndedRole,
        WaitingCountRole,
        DecisionCountRole,
    };

    explicit InboxThreadListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

Q_SIGNALS:
    void countChanged();

protected:
    QString keyOf(const InboxThread &row) const override { return row.agentSlug; }
};
