/*
 * Turns each open decision into the values a view's delegates read by role. roleNames() gives a
 * role the name a delegate uses, and rowData() answers for its number, mostly straight from the
 * decision and otherwise through headline() or the age helper, so a new role needs an entry in
 * both.
 */
#include "OpenDecisionListModel.h"

#include "InboxStyle.h"

#include <QDateTime>

OpenDecisionListModel::OpenDecisionListModel(QObject *parent) : KeyedListModel(parent)
{
}

QString OpenDecisionListModel::headline(const InboxMessage &message)
{
    if (message.payload && message.payload->decision)
        return message.payload->decision->question;
    // A title that is present but empty still wins over the body.
    if (message.title)
        return *message.title;
    return message.body;
}

QVariant OpenDecisionListModel::rowData(const OpenInboxDecision &decision, int role) const
{
    switch (role) {
    case DecisionIdRole:
        return decision.id();
    case SlugRole:
        return decision.slug;
    case AgentDisplayRole:
        return decision.agentDisplay;
    case MessageIdRole:
        return decision.message.id;
    case HeadlineRole:
        return headline(decision.message);
    case RecommendedKeyRole:
        return decision.message.payload && decision.message.payload->decision
                   ? decision.message.payload->decision->recommended.value_or(QString())
                   : QString();
    case CreatedAtMsRole:
        return decision.message.createdAtMs;
    case AgeRole:
        // Worked out against the clock at each read, so a shown age stays as it was until the view
        // reads the role again.
        return InboxStyle::age(decision.message.createdAtMs, double(QDateTime::currentMSecsSinceEpoch()));
    default:
        return {};
    }
}

QHash<int, QByteArray> OpenDecisionListModel::roleNames() const
{
    return {{DecisionIdRole, "decisionId"},       {SlugRole, "slug"},
            {AgentDisplayRole, "agentDisplay"},   {MessageIdRole, "messageId"},
            {HeadlineRole, "headline"},           {RecommendedKeyRole, "recommendedKey"},
            {CreatedAtMsRole, "createdAtMs"},     {AgeRole, "age"}};
}
