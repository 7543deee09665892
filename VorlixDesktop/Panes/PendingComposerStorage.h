#pragma once

#include <TerminalViewerCore/PendingComposerMessage.h>
#include <TerminalViewerCore/PendingComposerOrigin.h>

#include <QString>

#include <optional>

class UserDefaults;

// Where one viewer keeps its pending composed message across launches: the
// message's JSON under the viewer's own key, and where it was meant to go
// under the same key with ".origin" appended. Each viewer has a key of its
// own, so one viewer's successful send never drops another viewer's message.
class PendingComposerStorage {
public:
    // The Live Terminal surface's key.
    static constexpr char defaultKey[] = "vorlix.pending-composer-message";

    PendingComposerStorage(UserDefaults &defaults, QString key);

    const QString &key() const { return m_key; }
    QString originKey() const { return m_key + QStringLiteral(".origin"); }

    // The stored message, or none when absent or unreadable (which stays stored).
    std::optional<PendingComposerMessage> loadMessage() const;
    // The stored origin; none when absent or unreadable.
    std::optional<PendingComposerOrigin> loadOrigin() const;
    void save(const PendingComposerMessage &message, const PendingComposerOrigin &origin);
    void remove();

private:
    UserDefaults &m_defaults;
    QString m_key;
};
