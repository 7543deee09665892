#pragma once

#include "OpenInboxDecision.h"

#include <Foundation/KeyedListModel.h>
#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The unanswered decision cards of all threads, newest first, for the
// decision strip.
class OpenDecisionListModel : public KeyedListModel<OpenInboxDecision> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Published by the Inbox store")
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
        // The short age, in the app's language now.
        AgeRole,
    };

    explicit OpenDecisionListModel(QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

    static QString headline(const InboxMessage &message);

protected:
    QVariant rowData(const OpenInboxDecision &row, int role) const override;
    QString keyOf(const OpenInboxDecision &row) const override { return row.id(); }
};
