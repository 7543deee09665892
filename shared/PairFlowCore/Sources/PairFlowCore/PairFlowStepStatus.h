/*
 * Pairs a step's kind with a failure reason; the named functions build the matching pairs, with
 * none as the reason for every kind but failed.
 */
#pragma once

#include "PairFlowReason.h"

// The state of one checklist step; a failed step carries its reason.
struct PairFlowStepStatus {
    enum class Kind { pending, active, waiting, done, failed };
    Kind kind = Kind::pending;
    PairFlowReason failure = PairFlowReason::none;  // failed only

    static PairFlowStepStatus pending() { return {Kind::pending, PairFlowReason::none}; }
    static PairFlowStepStatus active() { return {Kind::active, PairFlowReason::none}; }
    static PairFlowStepStatus waiting() { return {Kind::waiting, PairFlowReason::none}; }
    static PairFlowStepStatus done() { return {Kind::done, PairFlowReason::none}; }
    static PairFlowStepStatus failed(PairFlowReason reason) { return {Kind::failed, reason}; }

    // Compares the reason too, so two failed steps with different reasons are unequal.
    bool operator==(const PairFlowStepStatus &) const = default;
};
