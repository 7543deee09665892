#pragma once

#include <QMetaType>
#include <QString>

// The one state a terminal viewer shows: whether its panes are known, and if
// not, why (account, connection), with the attempt number of a retrying state.
class ViewerState {
public:
    enum class Kind {
        Reconnecting,
        LocalAccountUnreachable,
        DaemonNotRunning,
        Connecting,
        NoPanes,
        StreamingRunning,
        StreamingIdle,
        PaneEnded,
        SignedOut,
        LocalAccountMismatch,
    };

    ViewerState() = default;
    static ViewerState reconnecting(int attempt) { return ViewerState(Kind::Reconnecting, attempt); }
    static ViewerState localAccountUnreachable(int attempt) { return ViewerState(Kind::LocalAccountUnreachable, attempt); }
    static ViewerState daemonNotRunning() { return ViewerState(Kind::DaemonNotRunning); }
    static ViewerState connecting() { return ViewerState(Kind::Connecting); }
    static ViewerState noPanes() { return ViewerState(Kind::NoPanes); }
    static ViewerState streamingRunning() { return ViewerState(Kind::StreamingRunning); }
    static ViewerState streamingIdle() { return ViewerState(Kind::StreamingIdle); }
    static ViewerState paneEnded() { return ViewerState(Kind::PaneEnded); }
    static ViewerState signedOut() { return ViewerState(Kind::SignedOut); }
    static ViewerState localAccountMismatch() { return ViewerState(Kind::LocalAccountMismatch); }

    Kind kind() const { return m_kind; }
    // Reconnecting and LocalAccountUnreachable only; 0 otherwise.
    int attempt() const { return m_attempt; }
    // The roster is known: no panes, streaming, or the selected pane ended.
    bool panesAreKnown() const;

    // "reconnecting(2)", "streamingIdle", ... (for test output and logs).
    QString debugText() const;

    bool operator==(const ViewerState &) const = default;

private:
    explicit ViewerState(Kind kind, int attempt = 0) : m_kind(kind), m_attempt(attempt) {}

    Kind m_kind = Kind::Connecting;
    int m_attempt = 0;
};

Q_DECLARE_METATYPE(ViewerState)
