/*
 * Maps each step to a fixed text and back. fromRawValue goes through allCases and rawValue, so the
 * two directions cannot drift apart, but a step left out of allCases would not be found.
 */
#include "PairFlowStepID.h"

namespace PairFlowStepIDs {

QList<PairFlowStepID> allCases()
{
    return {PairFlowStepID::pair, PairFlowStepID::permission, PairFlowStepID::daemonReady, PairFlowStepID::connected};
}

QString rawValue(PairFlowStepID id)
{
    switch (id) {
    case PairFlowStepID::pair:
        return QStringLiteral("pair");
    case PairFlowStepID::permission:
        return QStringLiteral("permission");
    case PairFlowStepID::daemonReady:
        return QStringLiteral("daemonReady");
    case PairFlowStepID::connected:
        return QStringLiteral("connected");
    }
    // Reached only by a value outside the enum.
    return {};
}

std::optional<PairFlowStepID> fromRawValue(const QString &text)
{
    for (const PairFlowStepID id : allCases()) {
        if (rawValue(id) == text)
            return id;
    }
    return std::nullopt;
}

} // namespace PairFlowStepIDs
