/*
 * Returns the first row that fits the target; remoteId() is dereferenced only for a target that is
 * not local.
 */
#include "MachinePickerSelection.h"

std::optional<int64_t> MachinePickerSelection::idFor(const MachineTarget &target,
                                                     const QList<MachinePickerItem> &items)
{
    for (const MachinePickerItem &item : items) {
        if (target.isLocal() ? item.isLocal : item.id == *target.remoteId())
            return item.id;
    }
    return std::nullopt;
}
