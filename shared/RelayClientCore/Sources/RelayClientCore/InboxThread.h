/*
 * Holds one thread as plain comparable values, identified by its agent's slug.
 */
#pragma once

#include <WireCore/JsonReader.h>

#include <QString>

#include <cstdint>
#include <optional>

// One Inbox thread: one per agent of the account.
struct InboxThread {
    QString agentSlug;
    QString agentDisplay;
    std::optional<QString> agentColor;
    QString lastPreview;
    double lastAtMs = 0;
    int64_t unreadCount = 0;
    std::optional<QString> paneId;
    std::optional<QString> paneLabel;
    std::optional<bool> ended;
    std::optional<double> endedAtMs;
    std::optional<int64_t> waitingCount;
    std::optional<int64_t> decisionCount;

    // Returns a reference into this object, so it must not outlive the thread.
    const QString &id() const { return agentSlug; }
    // A thread that says nothing about ending counts as still open.
    bool isEnded() const { return ended.value_or(false); }

    bool operator==(const InboxThread &) const = default;
};

std::optional<InboxThread> readInboxThread(JsonReader &reader);
