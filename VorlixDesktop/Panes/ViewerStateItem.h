/*
 * Wraps the core ViewerState in a value type that QML can read through read-only properties. The
 * item holds its state by value and the getters forward to it, so a view works on a snapshot and
 * learns of a later state only by being given a new item.
 */
#pragma once

#include <TerminalViewerCore/ViewerState.h>

#include <QMetaType>
#include <QtQml/qqmlregistration.h>

// The state a terminal viewer shows, for views: its kind, the attempt number
// of a retrying state, and whether the roster is known.
class ViewerStateItem {
    Q_GADGET
    QML_VALUE_TYPE(viewerState)
    Q_PROPERTY(Kind kind READ kind)
    Q_PROPERTY(int attempt READ attempt)
    Q_PROPERTY(bool panesAreKnown READ panesAreKnown)
public:
    // Each value takes its number from the core enum, which lets kind() convert with a plain
    // integer cast. A kind added to the core needs an entry here too, or the cast gives a number
    // without a name.
    enum class Kind {
        Reconnecting = int(ViewerState::Kind::Reconnecting),
        LocalAccountUnreachable = int(ViewerState::Kind::LocalAccountUnreachable),
        DaemonNotRunning = int(ViewerState::Kind::DaemonNotRunning),
        Connecting = int(ViewerState::Kind::Connecting),
        NoPanes = int(ViewerState::Kind::NoPanes),
        StreamingRunning = int(ViewerState::Kind::StreamingRunning),
        StreamingIdle = int(ViewerState::Kind::StreamingIdle),
        PaneEnded = int(ViewerState::Kind::PaneEnded),
        SignedOut = int(ViewerState::Kind::SignedOut),
        LocalAccountMismatch = int(ViewerState::Kind::LocalAccountMismatch),
    };
    Q_ENUM(Kind)

    ViewerStateItem() = default;
    explicit ViewerStateItem(ViewerState state) : m_state(state) {}

    Kind kind() const { return Kind(int(m_state.kind())); }
    int attempt() const { return m_state.attempt(); }
    bool panesAreKnown() const { return m_state.panesAreKnown(); }
    const ViewerState &state() const { return m_state; }

    bool operator==(const ViewerStateItem &) const = default;

private:
    ViewerState m_state;
};

Q_DECLARE_METATYPE(ViewerStateItem)
