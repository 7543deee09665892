#pragma once

#include "PairFlowReason.h"
#include "PairFlowStepID.h"
#include "PairFlowStepStatus.h"

// One checklist step as evaluated; identified by its id.
struct PairFlowStepResult {
    PairFlowStepID id = PairFlowStepID::pair;
    PairFlowStepStatus status;
    PairFlowReason reason = PairFlowReason::none;

    bool operator==(const PairFlowStepResult &) const = default;
};
