#pragma once

#include "BoardTask.h"

#include <Foundation/KeyedListModel.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One card of a board column: the task and what its card shows.
struct BoardCard {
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
    bool operator==(const BoardCard &) const = default;
};

// The cards of one board column, in display order, keyed by task id: a view
// animates cards that come and go instead of rebuilding the column. Texts are
// worded when read, and again on a change of language.
class BoardCardListModel : public KeyedListModel<BoardCard> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The board store owns its columns")
public:
    using Card = BoardCard;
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

    QHash<int, QByteArray> roleNames() const override;

    const QList<Card> &cards() const { return rows(); }
    void setCards(const QList<Card> &cards) { setRows(cards); }

protected:
    QString keyOf(const Card &card) const override { return card.task.id; }
    QVariant rowData(const Card &card, int role) const override;
};
