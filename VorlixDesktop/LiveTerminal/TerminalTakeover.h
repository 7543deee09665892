#pragma once

#include <LiveTerminalCore/MacDisplacementCooldown.h>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

class MacTakeoverControlBridge;

// How one terminal view follows the control of its pane between devices. An
// attach ended because another device (or another open) took the pane over
// holds the view as a read-only mirror, not widened, and refuses Take over
// for the cooldown. A reclaim (the user's Take over after the cooldown, a
// key typed into the mirror, or the peer saying the pane is free again)
// gives control back: the next attach is an explicit open, and for a few
// seconds the end of the attachment it replaces is not taken for another
// displacement. The surface's takeover chrome hears of each displacement and
// of the mode the peer confirmed through the bridge, after the work at hand.
// The coordinator reopens the attach when an answer says so.
class TerminalTakeover : public QObject {
    Q_OBJECT
public:
    static constexpr int cooldownMs = MacDisplacementCooldown::durationMs;
    static constexpr int reclaimInFlightMs = 3000;

    // `now`: the wall clock when empty.
    TerminalTakeover(bool expandWidth, std::function<QDateTime()> now, QObject *parent = nullptr);

    bool holdsMirror() const { return m_holdMirror; }
    // The width the view gets: what it asks for, unless displaced.
    bool expandWidth() const { return m_expandWidth; }
    const MacDisplacementCooldown &cooldown() const { return m_cooldown; }

    // The view's width intent; true when the width it gets changed.
    bool setExpandIntent(bool expandWidth);
    // An open the user meant: a reclaim asked for since the last attach
    // (once), or another reason of the caller's.
    bool takeDeliberateReclaim() { return std::exchange(m_pendingDeliberateReclaim, false); }
    // An explicit open ends the mirror hold.
    void endMirrorHold();

    // An attach ended with `reason`: true when the view attaches again at
    // once (a displacement, re-attached as a mirror; the pane free again,
    // reclaimed). False for any other end and for the end of the attachment
    // a reclaim is replacing.
    bool attachEnded(const QString &reason);
    static bool isDisplacement(const QString &reason);
    // Control back now: false (nothing changes) during the cooldown.
    bool requestNow();
    // Control back whatever the cooldown (a key typed into the mirror).
    void reclaim();
    // The peer confirmed a mode; the chrome hears of "takeover" and "owned"
    // unless the view holds a mirror.
    void confirmMode(const QString &mode);

    // Links the surface's takeover chrome; the first bridge only.
    void linkBridge(MacTakeoverControlBridge *bridge);

Q_SIGNALS:
    // The mirror hold or the width changed.
    void changed();
    // The chrome asked for control back.
    void requested();

private:
    QDateTime now() const;
    void giveControlBack(const QDateTime &at);

    std::function<QDateTime()> m_now;
    MacDisplacementCooldown m_cooldown;
    bool m_holdMirror = false;
    bool m_expandWidth = true;
    bool m_expandIntent = true;
    bool m_pendingDeliberateReclaim = false;
    QDateTime m_reclaimInFlightUntil;
    QPointer<MacTakeoverControlBridge> m_bridge;
};
