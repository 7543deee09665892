#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class TerminalAttach;

// Which terminal attach of a pane holds control. An explicit open ("open"
// true) takes control and displaces the holder ("displaced_by_open"); a
// mirror attach ("open" false) watches without displacing anyone and its
// keystrokes are dropped, unless the holder has typed nothing for the idle
// time, in which case the mirror takes control ("displaced_input_idle").
// When the holder leaves, the newest mirror is told control is free
// ("takeover_available"), unless it attached just before: that is the
// leaving viewer re-attaching while its old attach was still closing, and it
// simply holds control. GUI thread of the daemon only.
class TerminalPaneControl {
public:
    explicit TerminalPaneControl(qint64 inputIdleMs);

    void added(TerminalAttach *attach, bool open);
    void removed(TerminalAttach *attach);
    // Whether keystrokes (input and resize frames) of `attach` reach the pane.
    bool allowsInput(TerminalAttach *attach);

private:
    struct Mirror {
        QPointer<TerminalAttach> attach;
        QElapsedTimer since;
    };
    struct Pane {
        QPointer<TerminalAttach> holder;
        QElapsedTimer holderLastInput;
        QList<Mirror> mirrors;  // oldest first
    };
    static constexpr qint64 kSettledMirrorMs = 1000;
    static void dropMirror(Pane &pane, TerminalAttach *attach);
    void takeControl(Pane &pane, TerminalAttach *attach);

    qint64 m_inputIdleMs;
    QHash<QString, Pane> m_panes;
};
