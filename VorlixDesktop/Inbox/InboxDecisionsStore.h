#pragma once

#include "DecisionAnswerFailure.h"
#include "DecisionAnswerFlights.h"
#include "InboxAnswerMarks.h"
#include "InboxDecisionRef.h"
#include "InboxMessageItem.h"
#include "OpenDecisionListModel.h"
#include "OpenInboxDecision.h"

#include <RelayClientCore/InboxMessage.h>
#include <RelayClientCore/InboxThread.h>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

#include <optional>

class InboxConversationStore;
class InboxThreadsStore;

// The decisions of one Inbox page: the unanswered decision cards of all the
// account's threads, the jump to one of them in its thread (or the card shown
// on its own while its page is not loaded), and answering a card at most once
// and before its deadline, with the answers in flight and their failures kept
// in the page's marks. Main thread only.
class InboxDecisionsStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of an InboxStore")
    Q_PROPERTY(OpenDecisionListModel *openDecisionList READ openDecisionList CONSTANT)
    Q_PROPERTY(qint64 openDecisionCount READ openDecisionCount NOTIFY countsChanged)
    Q_PROPERTY(bool hasPendingDecisionJump READ hasPendingDecisionJump NOTIFY pendingDecisionJumpChanged)
    Q_PROPERTY(QString pendingJumpSlug READ pendingJumpSlug NOTIFY pendingDecisionJumpChanged)
    Q_PROPERTY(double pendingJumpMessageId READ pendingJumpMessageId NOTIFY pendingDecisionJumpChanged)
    Q_PROPERTY(InboxMessageItem presentedDecision READ presentedDecisionItem NOTIFY presentedDecisionChanged)
public:
    struct Dependencies {
        InboxThreadsStore &threads;
        InboxConversationStore &conversation;
        InboxAnswerMarks &marks;
        // The decision answers posted now by every store of this run.
        DecisionAnswerFlights &flights;
    };

    explicit InboxDecisionsStore(Dependencies dependencies, QObject *parent = nullptr);

    const QList<InboxThread> &decisionThreads() const { return m_decisionThreads; }
    const QList<OpenInboxDecision> &openDecisions() const { return m_openDecisions; }
    OpenDecisionListModel *openDecisionList() { return &m_openDecisionList; }
    // The relay's decision counts over decisionThreads (threads while empty).
    qint64 openDecisionCount() const;
    const QSet<InboxDecisionRef> &answeringDecisionIDs() const { return m_deps.marks.answering; }
    const QHash<InboxDecisionRef, DecisionAnswerFailure::Kind> &decisionFailures() const { return m_deps.marks.failures; }
    const std::optional<InboxDecisionRef> &pendingDecisionJump() const { return m_pendingJump; }
    bool hasPendingDecisionJump() const { return m_pendingJump.has_value(); }
    QString pendingJumpSlug() const { return m_pendingJump ? m_pendingJump->slug : QString(); }
    double pendingJumpMessageId() const { return m_pendingJump ? m_pendingJump->messageID : 0; }
    const std::optional<InboxMessage> &presentedDecision() const { return m_presentedDecision; }
    InboxMessageItem presentedDecisionItem() const;

    QCoro::Task<> refreshOpenDecisions();
    // The presented card read again when it left the open decisions.
    QCoro::Task<> refreshPresentedDecision();

    // ---- jumps ---------------------------------------------------------------------
    void openDecision(const OpenInboxDecision &decision);
    // The strip's row, or the newest for a negative index.
    Q_INVOKABLE void openDecisionAt(int index);
    Q_INVOKABLE void consumeDecisionJump(const QString &slug, double messageId);
    QCoro::Task<> pageBackToPresentedDecision();
    Q_INVOKABLE void requestPageBackToPresentedDecision() { pageBackToPresentedDecision(); }

    // ---- answering -------------------------------------------------------------------
    QCoro::Task<> answerDecision(QString slug, double messageId, QString key, QDateTime now);
    // A card of the open thread, answered now.
    Q_INVOKABLE void chooseDecisionOption(double messageId, const QString &key);
    QCoro::Task<std::optional<InboxDecision::State>> refreshDecision(QString slug, double messageId);

Q_SIGNALS:
    void openDecisionsChanged();
    void decisionStateChanged();
    void pendingDecisionJumpChanged();
    void presentedDecisionChanged();
    void countsChanged();

private:
    void setOpenDecisions(QList<InboxThread> decisionThreads, QList<OpenInboxDecision> decisions);
    void setPendingJump(std::optional<InboxDecisionRef> jump);
    void setPresentedDecision(std::optional<InboxMessage> message);
    std::optional<InboxMessage> decisionMessage(const InboxDecisionRef &ref) const;
    void replaceDecisionCard(const InboxMessage &message, const QString &slug);
    // The rows of the open thread and the presented card show the marks anew.
    void marksChanged();
    QCoro::Task<> openDecisionAsync(OpenInboxDecision decision);

    Dependencies m_deps;
    QList<InboxThread> m_decisionThreads;
    QList<OpenInboxDecision> m_openDecisions;
    std::optional<InboxDecisionRef> m_pendingJump;
    std::optional<InboxMessage> m_presentedDecision;
    OpenDecisionListModel m_openDecisionList;
};
