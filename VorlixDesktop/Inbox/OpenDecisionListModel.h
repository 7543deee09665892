#pragma once

#include "InboxRowsModel.h"
#include "OpenInboxDecision.h"

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The unanswered decision cards of all threads, newest first, for the
// decision strip.
class OpenDecisionListModel : public InboxRowsModel<OpenInboxDecision> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Published by the Inbox store")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        DecisionIdRole = Qt::UserRole + 1,
        SlugRole,
        AgentDisplayRole,
        MessageIdRole,
        // The question, else the message's title, else its body.
        HeadlineRole,
        // The recommended option's key, "" without one.
        RecommendedKeyRole,
        CreatedAtMsRole,
    };

    explicit OpenDecisionListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    static QString headline(const InboxMessage &message);

Q_SIGNALS:
    void countChanged();

protected:
    QString keyOf(const OpenInboxDecision &row) const override { return row.id(); }
};
