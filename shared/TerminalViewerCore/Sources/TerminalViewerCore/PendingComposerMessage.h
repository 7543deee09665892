#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

// A composed message on its way to a pane, kept until the pane accepted it so
// that a failed send, or one cut short by quitting, can be sent again with the
// same client request id. Stored as one JSON object with exactly the keys
// "id" (the request id, 36 characters), "paneId" and "text" (already trimmed).
struct PendingComposerMessage {
    QUuid id;
    QString paneId;
    QString text;

    // Compact JSON with the three keys.
    QByteArray toJson() const;
    // Strict: all three keys, strings, a well-formed id; none otherwise.
    static std::optional<PendingComposerMessage> fromJson(const QByteArray &data);

    bool operator==(const PendingComposerMessage &) const = default;
};
