#pragma once

#include "RelayPeerReply.h"
#include "RelayPeerRequest.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

class RelayPeer;
class RelayPeerExchange;
class RelayPeerStream;

// The relay's Inbox on a relay peer: an account's agent threads with their
// messages (decision cards among them), its notifications and the files they
// carry, this device's approval, and the live change stream. Served:
//   GET    /api/inbox/threads[?scope=all]                 the threads (JSON array)
//   GET    /api/inbox/threads/{slug}/messages?limit=N[&before=X]  newest first, ids below X
//   POST   /api/inbox/threads/{slug}/messages/{id}/decision {k, device}  {"message"}: the decided card
//   POST   /api/inbox/threads/{slug}/read {upToId?}
//   POST   /api/inbox/threads/{slug}/reply {text}        {"message"}: the stored reply
//   DELETE /api/inbox/threads/{slug}
//   GET    /api/notifications                             {"notifications"}
//   POST   /api/notifications/read {id} | {all: true}
//   GET    /api/files/{token}                             the bytes, with the scripted headers
//   GET    /api/devices/status                            this device's approval
//   GET    /api/inbox/stream                              "event: inbox-message" per change
// With a bearer token set, a request without it answers 401; Inbox reads
// without "X-Vorlix-Inbox-Caps: answer-marker" answer 400. A decision that is
// not open answers 400 with its reason ("decision_already_decided",
// "decision_withdrawn"); an expired one 409 "decision_expired". Any route can
// be given its next replies (failures, delays, dropped connections). What the
// client sent is recorded here in order, besides the peer's own record.
class RelayInboxPeer : public QObject {
    Q_OBJECT
public:
    enum class Route { Threads, Messages, Decision, Read, Reply, Delete, Notifications, NotificationRead, File,
                       DeviceStatus };

    struct Answer {
        QString slug;
        double messageId = 0;
        QString key;
        QString device;
    };
    struct ReadMark {
        QString slug;
        std::optional<double> upToId;
    };
    struct Reply {
        QString slug;
        QString text;
    };

    // Installs the routes on `peer` (which must outlive this object).
    explicit RelayInboxPeer(RelayPeer &peer, QObject *parent = nullptr);
    ~RelayInboxPeer() override;

    void setBearerToken(std::optional<QByteArray> token) { m_token = std::move(token); }

    // ---- the Inbox ------------------------------------------------------------
    // A thread object (agentSlug, agentDisplay, lastPreview, lastAtMs, unreadCount, ...).
    void putThread(const nlohmann::json &thread);
    // Threads listed only for scope "all" (ended agents' threads, say).
    void putScopeAllOnly(const nlohmann::json &thread);
    void setMessages(const QString &slug, const nlohmann::json &messages);
    // Adds a message to a thread (its preview and time follow; an incoming
    // one counts as unread, an open decision card as an open decision) and,
    // when `signal`, tells every open stream.
    void addMessage(const QString &slug, const nlohmann::json &message, bool signal = true);
    nlohmann::json thread(const QString &slug) const;
    nlohmann::json message(const QString &slug, double id) const;
    bool hasThread(const QString &slug) const;
    // A decision card whose deadline the relay holds passed.
    void expireDecision(const QString &slug, double id);

    void setNotifications(const nlohmann::json &notifications);
    nlohmann::json notifications() const { return m_notifications; }
    // The file of a token, served with these headers; a Content-Disposition
    // of none sends no such header.
    void putFile(const QString &token, const QByteArray &data, const QByteArray &contentType,
                 std::optional<QByteArray> contentDisposition);
    void setDeviceStatus(std::optional<nlohmann::json> status) { m_deviceStatus = std::move(status); }

    // The next requests of a route get these replies, in turn, before it
    // answers normally again.
    void scriptNext(Route route, const QList<RelayPeerReply> &replies);

    // ---- the change stream ------------------------------------------------------
    // Stream requests answer with this status (and an error body) instead of
    // opening; 0 opens them.
    void refuseStreams(int status) { m_streamRefusal = status; }
    // Open streams get a keep-alive comment line this often (0: never).
    void setKeepAlive(int intervalMs);
    // One change event on every open stream; how many got it.
    int signalChange();
    // Closes every open stream mid-body (a dropped connection).
    void dropStreams();
    // Ends every open stream cleanly.
    void finishStreams();
    int openStreams() const;
    // Stream requests seen (refused ones included).
    int streamRequests() const { return m_streamRequests; }
    bool waitForStreamRequests(int atLeast, int timeoutMs = 10000);
    bool waitForOpenStreams(int atLeast, int timeoutMs = 10000);

    // ---- what the client sent ------------------------------------------------------
    const QList<Answer> &answers() const { return m_answers; }
    const QList<ReadMark> &readMarks() const { return m_readMarks; }
    const QList<Reply> &replies() const { return m_replies; }
    const QStringList &deletions() const { return m_deletions; }
    const QStringList &notificationReads() const { return m_notificationReads; }  // "*" for all
    const QStringList &fileRequests() const { return m_fileRequests; }
    // Every relay path a request of this peer was answered for (decoded).
    QStringList paths(const QByteArray &method) const;

Q_SIGNALS:
    void answered(const QString &slug, double messageId);

private:
    struct Thread {
        nlohmann::json record;
        nlohmann::json messages = nlohmann::json::array();
        bool scopeAllOnly = false;
        // Each message as served, made once: a 5 MB message is not serialised
        // again, for each request, on the thread a benchmark measures.
        // Cleared by every change (any writable access to the thread).
        mutable std::vector<std::string> served;
    };
    struct File {
        QByteArray data;
        QByteArray contentType;
        std::optional<QByteArray> disposition;
    };

    std::optional<RelayPeerReply> refusal(const RelayPeerRequest &request, bool inboxRead) const;
    std::optional<RelayPeerReply> scripted(Route route);
    RelayPeerReply threads(const RelayPeerRequest &request);
    RelayPeerReply threadGet(const RelayPeerRequest &request);
    RelayPeerReply threadPost(const RelayPeerRequest &request);
    RelayPeerReply threadDelete(const RelayPeerRequest &request);
    RelayPeerReply notificationsGet(const RelayPeerRequest &request);
    RelayPeerReply notificationsRead(const RelayPeerRequest &request);
    RelayPeerReply file(const RelayPeerRequest &request);
    RelayPeerReply deviceStatus(const RelayPeerRequest &request);
    void streamRequested(RelayPeerExchange *exchange);
    void refreshCounts(Thread &thread);
    Thread *find(const QString &slug);
    const Thread *find(const QString &slug) const;
    // The served text of each of the thread's messages, made where missing.
    static const std::vector<std::string> &served(const Thread &thread);
    void sendKeepAlives();

    RelayPeer &m_peer;
    std::optional<QByteArray> m_token;
    QList<QString> m_order;
    QHash<QString, Thread> m_threads;
    nlohmann::json m_notifications = nlohmann::json::array();
    QHash<QString, File> m_files;
    std::optional<nlohmann::json> m_deviceStatus;
    QHash<QString, double> m_expired;  // slug + ":" + id
    QHash<int, QList<RelayPeerReply>> m_scripted;
    int m_streamRefusal = 0;
    int m_streamRequests = 0;
    QList<QPointer<RelayPeerStream>> m_streams;
    QTimer m_keepAlive;
    QList<Answer> m_answers;
    QList<ReadMark> m_readMarks;
    QList<Reply> m_replies;
    QStringList m_deletions;
    QStringList m_notificationReads;
    QStringList m_fileRequests;
    QMap<QByteArray, QStringList> m_paths;
};
