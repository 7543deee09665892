/*
 * Answers a view's role queries from the stored cards, computing each value when it is read. Flags
 * such as isParent and offersVerify come ready with the card, while status, look and texts are
 * derived from its task here. A change of language announces the roll-up text again and leaves the
 * other roles alone.
 */
#include "BoardCardListModel.h"

#include "TaskStatusLook.h"

#include <Foundation/LanguageManager.h>
#include <UiKit/BoundedText.h>

BoardCardListModel::BoardCardListModel(QObject *parent) : KeyedListModel(parent)
{
    // Only the roll-up is worded through LanguageManager here; the status goes out as a text key,
    // which does not change with the language. The test for rows is needed because an empty model
    // would give a last index of -1 and so an invalid range.
    LanguageManager::follow(this, [this] {
        if (!rows().isEmpty())
            Q_EMIT dataChanged(index(0), index(int(rows().size()) - 1), {RollupTextRole});
    });
}

QVariant BoardCardListModel::rowData(const Card &card, int role) const
{
    const RelayTaskItem &task = card.task;
    switch (role) {
    case TaskIdRole:
        return task.id;
    case TitleRole:
        return BoundedText::row(task.title);
    case AgentTeamRole:
        return BoundedText::row(task.agentTeam);
    case StatusRole:
        return wireValue(task.status);
    case EffectiveStatusRole:
        return wireValue(task.effectiveStatus());
    case IsParentRole:
        return card.isParent;
    case RollupTextRole:
        // The done count fills the first place and the total the second, so the pair (2, 5) reads
        // as 2 of 5.
        return LanguageManager::text(QStringLiteral("taskboard.card.rollup"),
                                     {qlonglong(card.rollup.first), qlonglong(card.rollup.second)});
    case ReviewCountRole:
        return card.reviewCount;
    case HighPriorityRole:
        return task.isHighPriority();
    case ResultRole:
        // A task without a result gives an empty string, so a delegate finds a string in either
        // case; the note and the pane do the same.
        return BoundedText::row(task.result.value_or(QString()));
    case NoteRole:
        return BoundedText::row(task.note.value_or(QString()));
    case WorkingPaneRole:
        return task.workingPane.value_or(QString());
    case PaneIsLocalRole:
        return card.paneIsLocal;
    case TaskRole:
        // Carries a copy of the task marked valid, so a menu or sheet can keep it after the row
        // has changed or gone.
        return QVariant::fromValue(BoardTask(task));
    case StatusWordKeyRole:
        // A parent shows its effective status and a childless card its own. The tone below makes
        // the same choice and must keep doing so, or word and colour would describe different
        // statuses.
        return TaskStatusLook::of(card.isParent ? task.effectiveStatus() : task.status).wordKey;
    case StatusToneRole:
        return int(TaskStatusLook::of(card.isParent ? task.effectiveStatus() : task.status).tone);
    case OffersVerifyRole:
        return card.offersVerify;
    default:
        return {};
    }
}

QHash<int, QByteArray> BoardCardListModel::roleNames() const
{
    // A new role needs a name here as well as a case in rowData(); delegates can reach it only by
    // that name.
    return {{TaskIdRole, "taskId"},
            {TitleRole, "title"},
            {AgentTeamRole, "agentTeam"},
            {StatusRole, "status"},
            {EffectiveStatusRole, "effectiveStatus"},
            {IsParentRole, "isParent"},
            {RollupTextRole, "rollupText"},
            {ReviewCountRole, "reviewCount"},
            {HighPriorityRole, "highPriority"},
            {ResultRole, "result"},
            {NoteRole, "note"},
            {WorkingPaneRole, "workingPane"},
            {PaneIsLocalRole, "paneIsLocal"},
            {TaskRole, "task"},
            {StatusWordKeyRole, "statusWordKey"},
            {StatusToneRole, "statusTone"},
            {OffersVerifyRole, "offersVerify"}};
}
