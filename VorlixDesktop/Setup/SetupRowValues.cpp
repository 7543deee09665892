/*
 * Turns a row's step status into the lowercase word that QML reads through the status property; a
 * kind outside the five gives an empty string.
 */
#include "SetupRowValues.h"

QString SetupRowValues::statusName() const
{
    switch (status.kind) {
    case PairFlowStepStatus::Kind::pending: return QStringLiteral("pending");
    case PairFlowStepStatus::Kind::active: return QStringLiteral("active");
    case PairFlowStepStatus::Kind::waiting: return QStringLiteral("waiting");
    case PairFlowStepStatus::Kind::done: return QStringLiteral("done");
    case PairFlowStepStatus::Kind::failed: return QStringLiteral("failed");
    }
    return {};
}
