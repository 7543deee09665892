/*
 * Declares the comparison of the running build with the one a restart marker names.
 */
#pragma once

#include "PendingRestartVerdict.h"

#include <cstdint>
#include <optional>

namespace PendingRestartVerification {

PendingRestartVerdict verdict(int64_t ownBuild, const std::optional<int64_t> &targetBuild);

} // namespace PendingRestartVerification
