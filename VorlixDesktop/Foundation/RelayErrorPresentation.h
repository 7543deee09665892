#pragma once

#include <DeviceApprovalCore/RelayErrorAction.h>
#include <DeviceApprovalCore/RelayErrorExplanation.h>

#include <QString>

#include <optional>


// The relay error rules as pages word them: a rule's sentence in the user's
// language and its button's title (UiKit's RelayErrorRemedies runs the
// remedies).
namespace RelayErrorPresentation {

// Whether "daemon/.env" holds a non-empty "DAEMON_TOKEN=" line (read every time).
bool thisMacIsRegistered();
// "relay_error.action." + the action's name in snake case ("open_devices").
QString actionTitleKey(RelayErrorAction action);
// The rule that explains a refusal: the first rule whose needle the text
// holds; a 401 that names none is an expired session, a 403 without words a
// device the account does not approve.
std::optional<RelayErrorExplanation> explain(int status, const QString &errorText, bool thisMacIsRegistered);
// The explanation's sentence in the app's language now.
QString sentence(const RelayErrorExplanation &explanation);

} // namespace RelayErrorPresentation
