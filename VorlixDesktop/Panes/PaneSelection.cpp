/*
 * Keeps the selection in memory and the remembered pane id in UserDefaults.
 */
#include "PaneSelection.h"

#include <DesktopIsolationCore/UserDefaults.h>

bool PaneSelection::setPaneId(const std::optional<QString> &paneId)
{
    // Two empty optionals compare equal, so clearing an empty selection also returns false.
    if (paneId == m_paneId)
        return false;
    m_paneId = paneId;
    return true;
}

std::optional<QString> PaneSelection::remembered() const
{
    const QString id = m_defaults.value(QString::fromLatin1(rememberedKey)).toString();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

void PaneSelection::remember(const QString &paneId)
{
    m_defaults.setValueSoon(QString::fromLatin1(rememberedKey), paneId);
}
