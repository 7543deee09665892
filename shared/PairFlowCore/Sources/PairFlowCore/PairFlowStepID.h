#pragma once

#include <QList>
#include <QString>

#include <optional>

// The steps of the pairing checklist, in their order.
enum class PairFlowStepID { pair, permission, daemonReady, connected };

namespace PairFlowStepIDs {
QList<PairFlowStepID> allCases();
QString rawValue(PairFlowStepID id);
// None for any other text (case matters).
std::optional<PairFlowStepID> fromRawValue(const QString &text);
} // namespace PairFlowStepIDs
