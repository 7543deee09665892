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
// ("takeover_available"). GUI thread of the daemon only.
class TerminalPaneControl {
public:
    explicit TerminalPaneControl(qint64 inputIdleMs);

    void added(TerminalAttach *attach, bool open);
    void removed(TerminalAttach *attach);
    // Whether keystrokes (input and resize frames) of `attach` reach the pane.
    bool allowsInput(TerminalAttach *attach);

private:
    struct Pane {
        QPointer<TerminalAttach> holder;
        QElapsedTimer holderLastInput;
        QList<QPointer<TerminalAttach>> mirrors;  // oldest first
    };
    void takeControl(Pane &pane, TerminalAttach *attach);

    qint64 m_inputIdleMs;
    QHash<QString, Pane> m_panes;
};
