#pragma once

#include <QString>

#include <optional>

// Notices daemon restarts: remembers the last daemon session id seen and
// reports when a different one shows up. The first sighting is no change, and
// an absent or empty id is ignored.
class DaemonGenerationTracker {
public:
    // True when the id differs from the remembered one; remembers it.
    bool observe(const std::optional<QString> &sessionId);
    const std::optional<QString> &sessionId() const { return m_sessionId; }

private:
    std::optional<QString> m_sessionId;
};
