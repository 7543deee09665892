#pragma once

#include "BoardTask.h"

#include <QAbstractListModel>
#include <QList>
#include <QPair>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The cards of one board column, in display order. A change of the column's
// cards is applied as moves, inserts and removals keyed by task id, so a
// view animates cards that come and go instead of rebuilding the column.
// Texts are worded when read, and again on a change of language.
class BoardCardListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The board store owns its columns")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Card {
        RelayTaskItem task;
        // A parent card: the task carries a roll-up or has children on the board.
        bool isParent = false;
        // The roll-up's done and total counts ("2/5 done" when shown).
        QPair<int64_t, int64_t> rollup;
        int reviewCount = 0;
        // The task's working pane is one of this computer's panes.
        bool paneIsLocal = false;
        // The card offers Verify: a parent whose group waits for review, or a
        // childless card waiting for review in Needs Review; never read-only.
        bool offersVerify = false;
        bool operator==(const Card &) const = default;
    };
    enum Role {
        TaskIdRole = Qt::UserRole + 1,
        TitleRole,
        AgentTeamRole,
        StatusRole,
        EffectiveStatusRole,
        IsParentRole,
        RollupTextRole,
        ReviewCountRole,
        HighPriorityRole,
        ResultRole,
        NoteRole,
        WorkingPaneRole,
        PaneIsLocalRole,
        TaskRole,
        // The shown status (a parent's effective one) as a text key and a tone.
        StatusWordKeyRole,
        StatusToneRole,
        OffersVerifyRole,
    };

    explicit BoardCardListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_cards.size()); }
    const QList<Card> &cards() const { return m_cards; }
    void setCards(const QList<Card> &cards);

Q_SIGNALS:
    void countChanged();

private:
    int rowOf(const QString &taskId, int from) const;

    QList<Card> m_cards;
};
