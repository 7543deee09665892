/*
 * Keeps, for each pane id, one holder and a list of waiting mirrors, and moves control between
 * them as attaches come, go and type. added() and removed() bracket an attach's life, and
 * allowsInput() is asked per frame and may itself hand control over. Ending an attach can call
 * back into removed(), so the pane's state is settled first and not touched afterwards.
 */
#include "TerminalPaneControl.h"

#include "TerminalAttach.h"

TerminalPaneControl::TerminalPaneControl(qint64 inputIdleMs) : m_inputIdleMs(inputIdleMs) {}

void TerminalPaneControl::dropMirror(Pane &pane, TerminalAttach *attach)
{
    // Entries whose attach has been destroyed go as well, so passing null just clears out the dead
    // ones.
    pane.mirrors.removeIf([attach](const Mirror &m) { return !m.attach || m.attach == attach; });
}

void TerminalPaneControl::takeControl(Pane &pane, TerminalAttach *attach)
{
    dropMirror(pane, attach);
    pane.holder = attach;
    // The idle time counts from the takeover, so a new holder that has not typed yet is still
    // protected for the full time.
    pane.holderLastInput.start();
}

void TerminalPaneControl::added(TerminalAttach *attach, bool open)
{
    Pane &pane = m_panes[attach->paneId()];
    dropMirror(pane, nullptr);
    // A pane without a holder gives control even to an attach that only asked to mirror.
    if (!pane.holder) {
        takeControl(pane, attach);
        return;
    }
    if (!open) {
        Mirror mirror{attach, {}};
        mirror.since.start();
        pane.mirrors.append(mirror);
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
    dropMirror(pane, attach);
    if (wasHolder)
        pane.holder.clear();
    // Past this point a holder that left has at least one mirror behind it, which the last() and
    // takeLast() calls below rely on.
    if (!pane.holder && pane.mirrors.isEmpty()) {
        m_panes.erase(it);
        return;
    }
    if (!wasHolder)
        return;
    // A mirror that attached just now is the leaving viewer re-attaching: it holds control at once.
    if (pane.mirrors.last().since.elapsed() < kSettledMirrorMs) {
        takeControl(pane, pane.mirrors.last().attach);
        return;
    }
    // The newest mirror may take control back; it re-attaches with an explicit open.
    QPointer<TerminalAttach> next = pane.mirrors.takeLast().attach;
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
    // A mirror's input is refused until the holder has been quiet for the whole idle time; the
    // frame that finds it over takes control and is let through itself.
    if (pane.holderLastInput.elapsed() < m_inputIdleMs)
        return false;
    QPointer<TerminalAttach> displaced = pane.holder;
    takeControl(pane, attach);
    if (displaced)
        displaced->endWithExit(QStringLiteral("displaced_input_idle"));
    return true;
}
