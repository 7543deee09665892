/*
 * Converts row states to text and back, and gives the detail text key that rows share for a state.
 * Both switches list the cases without a default, so a new state needs an entry in each of them
 * and in `all`, which parsing walks.
 */
#include "SetupChecklistState.h"

namespace SetupChecklistStates {

QString rawValue(SetupChecklistState state)
{
    switch (state) {
    case SetupChecklistState::unknown: return QStringLiteral("unknown");
    case SetupChecklistState::blocked: return QStringLiteral("blocked");
    case SetupChecklistState::actionRequired: return QStringLiteral("actionRequired");
    case SetupChecklistState::inProgress: return QStringLiteral("inProgress");
    case SetupChecklistState::waitingExternal: return QStringLiteral("waitingExternal");
    case SetupChecklistState::complete: return QStringLiteral("complete");
    case SetupChecklistState::error: return QStringLiteral("error");
    }
    // Reached only by a value outside the enumerators, such as a cast integer; the result is then
    // a null string.
    return {};
}

std::optional<SetupChecklistState> fromRawValue(const QString &raw)
{
    for (SetupChecklistState state : all) {
        // Compares exact, case-sensitive text, so "inProgress" parses and "in_progress", as
        // spelled in the detail keys, does not.
        if (rawValue(state) == raw)
            return state;
    }
    return std::nullopt;
}

std::optional<QString> sharedDetailKey(SetupChecklistState state)
{
    switch (state) {
    // No value here sends `SetupChecklistRowModel::detailKey` to the row's own text for `unknown`.
    case SetupChecklistState::unknown: return std::nullopt;
    case SetupChecklistState::blocked: return QStringLiteral("setup.state.blocked");
    case SetupChecklistState::actionRequired: return QStringLiteral("setup.state.action_required");
    case SetupChecklistState::inProgress: return QStringLiteral("setup.state.in_progress");
    case SetupChecklistState::waitingExternal: return QStringLiteral("setup.state.waiting_external");
    case SetupChecklistState::complete: return QStringLiteral("setup.state.complete");
    case SetupChecklistState::error: return QStringLiteral("setup.state.error");
    }
    return std::nullopt;
}

} // namespace SetupChecklistStates
