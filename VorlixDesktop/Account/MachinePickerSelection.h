#pragma once

#include "MachinePickerItem.h"
#include "MachineTarget.h"

#include <QList>

#include <cstdint>
#include <optional>

// Which row of a machine list stands for a machine target.
namespace MachinePickerSelection {

// This Mac: the first local row. A remote Mac: the row with its id (the name
// plays no part). None when no row stands for it.
std::optional<int64_t> idFor(const MachineTarget &target, const QList<MachinePickerItem> &items);

} // namespace MachinePickerSelection
