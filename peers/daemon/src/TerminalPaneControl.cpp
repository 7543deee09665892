#include "TerminalPaneControl.h"

#include "TerminalAttach.h"

TerminalPaneControl::TerminalPaneControl(qint64 inputIdleMs) : m_inputIdleMs(inputIdleMs) {}

void TerminalPaneControl::takeControl(Pane &pane, TerminalAttach *attach)
{
    pane.mirrors.removeAll(QPointer<TerminalAttach>(attach));
    pane.holder = attach;
    pane.holderLastInput.start();
}

void TerminalPaneControl::added(TerminalAttach *attach, bool open)
{
    Pane &pane = m_panes[attach->paneId()];
    pane.mirrors.removeAll(QPointer<TerminalAttach>());
    if (!pane.holder) {
        takeControl(pane, attach);
        return;
    }
    if (!open) {
        pane.mirrors.append(attach);
        return;
    }
    // The state is settled before the displaced attach ends (its end comes back through removed()).
    QPointer<TerminalAttach> displaced = pane.holder;
    takeControl(pane, attach);
    if (displaced)
        displaced->endWithExit(QStringLiteral("displaced_by_open"));
}

void TerminalPaneControl::removed(TerminalAttach *attach)
{
    const auto it = m_panes.find(attach->paneId());
    if (it == m_panes.end())
        return;
    Pane &pane = *it;
    const bool wasHolder = pane.holder == attach;
    pane.mirrors.removeAll(QPointer<TerminalAttach>(attach));
    pane.mirrors.removeAll(QPointer<TerminalAttach>());
    if (wasHolder)
        pane.holder.clear();
    if (!pane.holder && pane.mirrors.isEmpty()) {
        m_panes.erase(it);
        return;
    }
    if (!wasHolder)
        return;
    // The newest mirror may take control back; it re-attaches with an explicit open.
    QPointer<TerminalAttach> next = pane.mirrors.takeLast();
    if (next)
        next->endWithExit(QStringLiteral("takeover_available"));
}

bool TerminalPaneControl::allowsInput(TerminalAttach *attach)
{
    Pane &pane = m_panes[attach->paneId()];
    if (!pane.holder)
        takeControl(pane, attach);
    if (pane.holder == attach) {
        pane.holderLastInput.restart();
        return true;
    }
    if (pane.holderLastInput.elapsed() < m_inputIdleMs)
        return false;
    QPointer<TerminalAttach> displaced = pane.holder;
    takeControl(pane, attach);
    if (displaced)
        displaced->endWithExit(QStringLiteral("displaced_input_idle"));
    return true;
}
