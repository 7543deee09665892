/*
 * Keeps one waiting pane id and signals a request as id, then token, then focus.
 */
#include "TerminalFocusBus.h"

#include <QPointer>

void TerminalFocusBus::request(const QString &paneId)
{
    if (paneId.isEmpty())
        return;
    QPointer<TerminalFocusBus> self(this);
    if (m_requestedPaneId != paneId) {
        m_requestedPaneId = paneId;
        Q_EMIT requestedPaneIdChanged();
    }
    ++m_token;
    if (self)
        Q_EMIT tokenChanged();
    if (self)
        Q_EMIT focusRequested(paneId);
}

QString TerminalFocusBus::takeRequest()
{
    // Cleared before the signal, so a slot already finds the bus empty.
    QString paneId = std::exchange(m_requestedPaneId, QString());
    if (!paneId.isEmpty())
        Q_EMIT requestedPaneIdChanged();
    return paneId;
}
