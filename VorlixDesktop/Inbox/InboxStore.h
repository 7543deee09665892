#pragma once

#include "DecisionAnswerFlights.h"
#include "InboxAnswerMarks.h"
#include "InboxConversationStore.h"
#include "InboxDecisionsStore.h"
#include "InboxLiveUpdates.h"
#include "InboxThreadsStore.h"

#include <Foundation/ActionOutcome.h>

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

#include <memory>

// The store of one Inbox page: what the page shows (the signed-out panel,
// the device-approval notice, the open thread, or the chosen list) over its
// three stores — the lists and their session, the open conversation, the
// decisions — with the live changes that keep them current and the one
// action outcome their refusals are shown in. The view switches on its enums.
// Main thread only.
class InboxStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built for its page by InboxPages")
    Q_PROPERTY(InboxThreadsStore *threads READ threads CONSTANT)
    Q_PROPERTY(InboxConversationStore *conversation READ conversation CONSTANT)
    Q_PROPERTY(InboxDecisionsStore *decisions READ decisions CONSTANT)
    Q_PROPERTY(Content content READ content NOTIFY contentChanged)
    Q_PROPERTY(Panel panel READ panel NOTIFY contentChanged)
    Q_PROPERTY(Segment segment READ segment WRITE setSegment NOTIFY segmentChanged)
    Q_PROPERTY(ActionOutcome actionOutcome READ actionOutcome NOTIFY actionOutcomeChanged)
public:
    // What fills the page under its header.
    enum class Content { SignedOut, DeviceApproval, Thread, Lists };
    Q_ENUM(Content)
    // The signed-out panel's offer: the session ended, pair this computer, or sign in.
    enum class Panel { SessionExpired, Pair, SignIn };
    Q_ENUM(Panel)
    // The page's three lists.
    enum class Segment { Messages, Files, Notifications };
    Q_ENUM(Segment)

    struct Dependencies {
        InboxThreadsStore::Dependencies lists;
        InboxLiveUpdates::Options live;
        // The decision answers posted now by every store of this run; the
        // store's own when null.
        DecisionAnswerFlights *flights = nullptr;
    };

    // Sends nothing, reads no file, starts nothing: the page loads it and
    // starts its live updates when it comes on screen.
    explicit InboxStore(Dependencies dependencies, QObject *parent = nullptr);
    ~InboxStore() override;

    static Content contentFor(bool signedIn, bool awaitingApproval, bool threadOpen);
    static Panel panelFor(bool sessionExpired, bool hasStoredToken);

    InboxThreadsStore *threads() { return &m_threads; }
    InboxConversationStore *conversation() { return &m_conversation; }
    InboxDecisionsStore *decisions() { return &m_decisions; }
    Content content() const;
    Panel panel() const;
    Segment segment() const { return m_segment; }
    void setSegment(Segment segment);
    // A read mark or deletion the relay refused (it was undone).
    const ActionOutcome &actionOutcome() const { return m_actionOutcome; }
    Q_INVOKABLE void clearActionOutcome();
    InboxLiveUpdates &liveUpdates() { return *m_live; }

    // Starts the three refreshes, or marks both lists not signed in.
    Q_INVOKABLE void load();
    Q_INVOKABLE void startLiveUpdates();
    Q_INVOKABLE void stopLiveUpdates();
    // One reconciliation, merged with any already waiting (app activation,
    // window focus).
    Q_INVOKABLE void requestReconcile();
    // Threads, open decisions, the open thread, and the presented card when
    // it left the open decisions.
    QCoro::Task<> reconcileLiveChange();
    // The account changed (signed in, out, or another account).
    void accountChanged();

Q_SIGNALS:
    void contentChanged();
    void segmentChanged();
    void actionOutcomeChanged();

private:
    void setActionOutcome(const ActionOutcome &outcome);

    DecisionAnswerFlights m_ownFlights;
    InboxAnswerMarks m_marks;
    InboxThreadsStore m_threads;
    InboxConversationStore m_conversation;
    InboxDecisionsStore m_decisions;
    Segment m_segment = Segment::Messages;
    ActionOutcome m_actionOutcome;
    std::unique_ptr<InboxLiveUpdates> m_live;
};
