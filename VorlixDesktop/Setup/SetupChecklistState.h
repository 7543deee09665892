#pragma once

#include <QString>

#include <optional>

// The state a row of the desktop setup checklist shows. Raw values are the
// case names.
enum class SetupChecklistState { unknown, blocked, actionRequired, inProgress, waitingExternal, complete, error };

namespace SetupChecklistStates {

inline constexpr SetupChecklistState all[] = {
    SetupChecklistState::unknown,         SetupChecklistState::blocked,  SetupChecklistState::actionRequired,
    SetupChecklistState::inProgress,      SetupChecklistState::waitingExternal, SetupChecklistState::complete,
    SetupChecklistState::error};

QString rawValue(SetupChecklistState state);
std::optional<SetupChecklistState> fromRawValue(const QString &raw);
// The shared detail key of a state ("setup.state.…"); none for `unknown`,
// whose detail is each row's own.
std::optional<QString> sharedDetailKey(SetupChecklistState state);

} // namespace SetupChecklistStates
