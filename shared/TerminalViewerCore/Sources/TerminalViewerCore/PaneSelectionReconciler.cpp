/*
 * Looks the remembered id up in the live list by exact match, else falls back to list order.
 */
#include "PaneSelectionReconciler.h"

namespace PaneSelectionReconciler {

Resolution resolve(const QStringList &liveIds, const std::optional<QString> &remembered)
{
    if (remembered && liveIds.contains(*remembered))
        return {remembered, true};
    if (liveIds.isEmpty())
        return {};
    return {liveIds.first(), false};
}

} // namespace PaneSelectionReconciler
