#pragma once

#include <DeviceApprovalCore/RelayErrorAction.h>
#include <DeviceApprovalCore/RelayErrorExplanation.h>

#include <QString>

#include <functional>
#include <optional>

class RelayErrorRemedies;

// Turns a failed relay request's text into what a page shows: a sentence in
// the user's language, optionally a button with its action, and the rule code.
namespace RelayErrorPresentation {

struct Resolved {
    QString message;
    std::optional<QString> actionTitle;  // present exactly when action is
    std::function<void()> action;
    std::optional<QString> code;
    // The rule's action, when a rule explained the text.
    std::optional<RelayErrorAction> ruleAction;
};

// Whether "daemon/.env" holds a non-empty "DAEMON_TOKEN=" line (read every time).
bool thisMacIsRegistered();
// "relay_error.action." + the action's name.
QString actionTitleKey(RelayErrorAction action);
// The rule that explains a refusal: any 401 is an expired session, whatever
// its text; otherwise the first rule whose needle the text holds.
std::optional<RelayErrorExplanation> explain(int status, const QString &errorText, bool thisMacIsRegistered);
// The explanation's sentence in the app's language now.
QString sentence(const RelayErrorExplanation &explanation);
// The remedies (pages, registration) go to `remedies`, which must outlive the
// returned action.
Resolved resolve(const QString &text, RelayErrorRemedies &remedies, std::function<void()> retry = {},
                 std::optional<bool> thisMacIsRegistered = std::nullopt);

// Runs the remedy of the rule with this code (as the row's button does);
// nothing for an unknown code or a rule whose action is a retry.
void performRemedy(const QString &code, RelayErrorRemedies &remedies);

} // namespace RelayErrorPresentation
