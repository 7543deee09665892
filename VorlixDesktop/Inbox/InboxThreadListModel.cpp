/*
 * Maps each agent thread to the named values its row shows in the views. A view asks for a role by
 * the name in roleNames, and rowData answers from the thread, passing the longer texts through
 * BoundedText and giving plain defaults for absent optional values.
 */
#include "InboxThreadListModel.h"

#include "InboxStyle.h"

#include <RelayClientCore/InboxAnswerMarker.h>
#include <UiKit/BoundedText.h>

#include <QDateTime>

InboxThreadListModel::InboxThreadListModel(QObject *parent) : KeyedListModel(parent)
{
}

QVariant InboxThreadListModel::rowData(const InboxThread &thread, int role) const
{
    switch (role) {
    case SlugRole:
        return thread.agentSlug;
    case DisplayRole:
        return BoundedText::row(thread.agentDisplay);
    case AgentColorRole:
        return thread.agentColor.value_or(QString());
    case LastPreviewRole:
        return BoundedText::row(thread.lastPreview);
    case LastAtMsRole:
        return thread.lastAtMs;
    case LastAgeRole:
        // Worked out at each read, not stored. As time passes or the language changes, a view
        // shows the new text once it reads the role again.
        return InboxStyle::age(thread.lastAtMs, double(QDateTime::currentMSecsSinceEpoch()));
    case UnreadCountRole:
        return qint64(thread.unreadCount);
    case PaneIdRole:
        return thread.paneId.value_or(QString());
    case PaneLabelRole:
        return BoundedText::row(thread.paneLabel.value_or(QString()));
    case EndedRole:
        return thread.isEnded();
    case WaitingCountRole:
        return qint64(InboxAnswerMarker::waitingCount(thread));
    case DecisionCountRole:
        return qint64(thread.decisionCount.value_or(0));
    default:
        return {};
    }
}

// A role needs an entry both here and in rowData: without this one a view cannot name it, without
// the other it reads as an invalid value.
QHash<int, QByteArray> InboxThreadListModel::roleNames() const
{
    return {{SlugRole, "slug"},
            {DisplayRole, "agentDisplay"},
            {AgentColorRole, "agentColor"},
            {LastPreviewRole, "lastPreview"},
            {LastAtMsRole, "lastAtMs"},
            {LastAgeRole, "lastAge"},
            {UnreadCountRole, "unreadCount"},
            {PaneIdRole, "paneId"},
            {PaneLabelRole, "paneLabel"},
            {EndedRole, "ended"},
            {WaitingCountRole, "waitingCount"},
            {DecisionCountRole, "decisionCount"}};
}
