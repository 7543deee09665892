#pragma once

#include "RelayClientPart.h"

#include <RelayClientCore/InboxChangeStream.h>
#include <RelayClientCore/InboxMessage.h>
#include <RelayClientCore/InboxThread.h>
#include <RelayClientCore/PlatformNotification.h>
#include <RelayClientCore/RelayFileDownload.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>

// Inbox threads and messages, decisions, replies, notifications, file
// downloads and the live change stream. Part of RelayClient.
class RelayClientInbox : public RelayClientPart<RelayClientInbox> {
public:
    // {"X-Vorlix-Inbox-Caps": "answer-marker"}, sent with every Inbox read.
    static const QList<QPair<QByteArray, QByteArray>> &inboxCapabilityHeaders();
    static const QString decisionDeviceName; // "Mac"
    QCoro::Task<QList<InboxThread>> fetchInboxThreads(const std::optional<QString> &scope = std::nullopt) const;
    QCoro::Task<QList<InboxMessage>> fetchInboxMessages(const QString &slug, std::optional<double> before,
                                                        int64_t limit) const;
    QCoro::Task<InboxMessage> answerInboxDecision(const QString &slug, double messageId, const QString &key) const;
    QCoro::Task<InboxMessage> replyToInboxThread(const QString &slug, const QString &text) const;
    QCoro::Task<void> markInboxRead(const QString &slug, std::optional<double> upToId = std::nullopt) const;
    // A 404 counts as done (the thread is already gone).
    QCoro::Task<void> deleteInboxThread(const QString &slug) const;
    QCoro::Task<QList<PlatformNotification>> fetchNotifications() const;
    QCoro::Task<void> markNotificationRead(const QString &id) const;
    QCoro::Task<void> markAllNotificationsRead() const;
    QCoro::Task<RelayFileDownload> downloadFile(const QString &token) const;
    // Opens the live change stream at once (no time-out, no re-enrolment).
    std::unique_ptr<InboxChangeStream> inboxChangeStream() const;

protected:
    RelayClientInbox() = default;
};
