#include "BoardCardListModel.h"

#include "TaskStatusLook.h"

#include <Foundation/LanguageManager.h>

BoardCardListModel::BoardCardListModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(&LanguageManager::shared(), &LanguageManager::languageChanged, this, [this] {
        if (!m_cards.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_cards.size()) - 1), {RollupTextRole});
    });
}

int BoardCardListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant BoardCardListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    const Card &card = m_cards.at(index.row());
    const RelayTaskItem &task = card.task;
    switch (role) {
    case TaskIdRole:
        return task.id;
    case TitleRole:
        return task.title;
    case AgentTeamRole:
        return task.agentTeam;
    case StatusRole:
        return wireValue(task.status);
    case EffectiveStatusRole:
        return wireValue(task.effectiveStatus());
    case IsParentRole:
        return card.isParent;
    case RollupTextRole:
        return LanguageManager::text(QStringLiteral("taskboard.card.rollup"),
                                     {qlonglong(card.rollup.first), qlonglong(card.rollup.second)});
    case ReviewCountRole:
        return card.reviewCount;
    case HighPriorityRole:
        return task.isHighPriority();
    case ResultRole:
        return task.result.value_or(QString());
    case NoteRole:
        return task.note.value_or(QString());
    case WorkingPaneRole:
        return task.workingPane.value_or(QString());
    case PaneIsLocalRole:
        return card.paneIsLocal;
    case TaskRole:
        return QVariant::fromValue(BoardTask(task));
    case StatusWordKeyRole:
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

int BoardCardListModel::rowOf(const QString &taskId, int from) const
{
    for (int row = from; row < m_cards.size(); ++row) {
        if (m_cards.at(row).task.id == taskId)
            return row;
    }
    return -1;
}

void BoardCardListModel::setCards(const QList<Card> &cards)
{
    const int before = count();
    for (int row = 0; row < cards.size(); ++row) {
        const Card &card = cards.at(row);
        if (row < m_cards.size() && m_cards.at(row).task.id == card.task.id) {
            if (!(m_cards.at(row) == card)) {
                m_cards[row] = card;
                Q_EMIT dataChanged(index(row), index(row));
            }
            continue;
        }
        const int found = rowOf(card.task.id, row + 1);
        if (found >= 0) {
            beginMoveRows({}, found, found, {}, row);
            m_cards.move(found, row);
            endMoveRows();
            if (!(m_cards.at(row) == card)) {
                m_cards[row] = card;
                Q_EMIT dataChanged(index(row), index(row));
            }
            continue;
        }
        beginInsertRows({}, row, row);
        m_cards.insert(row, card);
        endInsertRows();
    }
    if (m_cards.size() > cards.size()) {
        beginRemoveRows({}, int(cards.size()), int(m_cards.size()) - 1);
        m_cards.resize(cards.size());
        endRemoveRows();
    }
    if (count() != before)
        Q_EMIT countChanged();
}
