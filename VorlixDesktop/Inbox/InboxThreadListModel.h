#pragma once

#include <Foundation/KeyedListModel.h>
#include <RelayClientCore/InboxThread.h>

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The account's agent threads, in display order, for the Inbox page's rows.
class InboxThreadListModel : public KeyedListModel<InboxThread> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Published by the Inbox store")
public:
    enum Role {
        SlugRole = Qt::UserRole + 1,
        DisplayRole,
        AgentColorRole,
        LastPreviewRole,
        LastAtMsRole,
        // The short age of the last message, in the app's language now.
        LastAgeRole,
        UnreadCountRole,
        PaneIdRole,
        PaneLabelRole,
        EndedRole,
        WaitingCountRole,
        DecisionCountRole,
    };

    explicit InboxThreadListModel(QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant rowData(const InboxThread &row, int role) const override;
    QString keyOf(const InboxThread &row) const override { return row.agentSlug; }
};
