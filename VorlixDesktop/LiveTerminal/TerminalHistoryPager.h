#pragma once

#include "HistoryJoinBuffer.h"
#include "TerminalAttachEnvironment.h"

#include <QCoroTask>

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

class TerminalTransportClient;

// The history of one terminal view on its way to the page: the scroll-back
// after each ready frame and the older pages the page scrolls up to. While
// de-hard-wrapping is on, a history stream is collected and joined on a
// worker thread; the frames that arrive meanwhile wait for the join and
// follow it in arrival order. While rewrapping is on, the first older page
// of an attach comes from the relay's conversation turns (the turns before
// the last screenful), else, and after it, from the transport.
//
// Everything belongs to one attach generation: a new one drops the streams,
// the frames waiting and the relay fetch of the one before.
class TerminalHistoryPager : public QObject {
    Q_OBJECT
public:
    static constexpr int syntheticLineBudget = 250;
    static constexpr int syntheticTurnLimit = 500;
    static constexpr char deHardWrapKey[] = "mossyLantern.desktopHistoryDeHardWrapEnabled";
    static constexpr char rewrapKey[] = "mossyLantern.desktopHistoryRewrapEnabled";

    // What an older page from the conversation is for: the pane, and the
    // relay that serves its turns (none: the transport serves every page).
    struct Pane {
        QString paneId;
        std::optional<int64_t> daemonId;
        std::optional<QUrl> relayBase;
    };

    TerminalHistoryPager(const TerminalAttachEnvironment &environment, QObject *parent = nullptr);

    // A new attach generation: whatever the last one had in flight comes to nothing.
    void startGeneration(int64_t generation);
    // The transport older pages are asked of (none while detached).
    void setTransport(TerminalTransportClient *transport) { m_transport = transport; }
    // The page's width in columns, for a page rendered from the conversation.
    void setColumns(int64_t columns) { m_columns = columns; }

    // A frame of the current attach: handled now, or after the frames before
    // it when a history join is running.
    void deliverInOrder(std::function<void()> frame);

    // The transport's history frames (through deliverInOrder).
    void addHistory(const QByteArray &bytes);
    void endHistory();
    void addOlderHistory(const QByteArray &bytes);
    void endOlderHistory(bool atTop, int64_t lines);

    // The page asks for the page above what it shows; it always gets an answer.
    QCoro::Task<> requestOlder(Pane pane);

Q_SIGNALS:
    void historyChunk(const QByteArray &bytes, qint64 generation);
    void historyEnded(qint64 generation);
    void olderHistoryChunk(const QByteArray &bytes);
    void olderHistoryEnded(bool atTop, qint64 lines);

private:
    bool flag(const char *key) const;
    void releaseHeldFrames();
    static QByteArray joinedHistory(const QByteArray &bytes);
    // Joins a collected stream on a worker thread, then hands it to the page
    // with its end (an older page's when `older`).
    QCoro::Task<> joinThenDeliver(QByteArray collected, bool older, bool atTop, int64_t lines);
    void requestTransportOlderPage();

    const TerminalAttachEnvironment &m_env;
    int64_t m_generation = 0;
    TerminalTransportClient *m_transport = nullptr;
    int64_t m_columns = 80;
    HistoryJoinBuffer m_seedBuffer;
    HistoryJoinBuffer m_olderBuffer;
    bool m_joinRunning = false;                     // frames wait in m_heldFrames meanwhile
    std::deque<std::function<void()>> m_heldFrames;  // of the current attach, in arrival order
    bool m_servedFromConversation = false;
    std::optional<int64_t> m_conversationFetchGeneration;  // a relay fetch is running for this attach
};
