/*
 * Holds a connection state as a small value: a kind and, for reconnecting, an attempt number. The
 * constructor that takes a kind is private, so states come from the named factories, and a
 * default-constructed one is idle.
 */
#pragma once

#include <QMetaType>
#include <QString>

// The published state of a client's reconnecting pane watch.
class ConnectionState {
public:
    enum class Kind { Idle, Connecting, Connected, Reconnecting, Unavailable };

    ConnectionState() = default;
    static ConnectionState idle() { return ConnectionState(Kind::Idle); }
    static ConnectionState connecting() { return ConnectionState(Kind::Connecting); }
    static ConnectionState connected() { return ConnectionState(Kind::Connected); }
    static ConnectionState reconnecting(int attempt) { return ConnectionState(Kind::Reconnecting, attempt); }
    static ConnectionState unavailable() { return ConnectionState(Kind::Unavailable); }

    Kind kind() const { return m_kind; }
    int attempt() const { return m_attempt; }  // reconnecting only

    bool operator==(const ConnectionState &other) const
    {
        // The attempt counts between two reconnecting states, so reconnecting(1) and
        // reconnecting(2) differ.
        return m_kind == other.m_kind && (m_kind != Kind::Reconnecting || m_attempt == other.m_attempt);
    }

    QString debugText() const;

private:
    explicit ConnectionState(Kind kind, int attempt = 0) : m_kind(kind), m_attempt(attempt) {}
    Kind m_kind = Kind::Idle;
    int m_attempt = 0;
};

// Lets a state be stored in a QVariant.
Q_DECLARE_METATYPE(ConnectionState)
