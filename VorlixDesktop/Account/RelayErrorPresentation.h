#pragma once

#include <DeviceApprovalCore/RelayErrorAction.h>

#include <QString>

#include <functional>
#include <optional>

// Turns a failed relay request's text into what a page shows: a sentence in
// the user's language, optionally a button with its action, and the rule code.
namespace RelayErrorPresentation {

struct Resolved {
    QString message;
    std::optional<QString> actionTitle;  // present exactly when action is
    std::function<void()> action;
    std::optional<QString> code;
};

// Selects a main-window surface by id ("setup-status", "sign-in", "devices").
// The main window installs it; until then presenting does nothing.
using SurfacePresenter = std::function<void(const QString &surfaceId)>;
void setSurfacePresenter(SurfacePresenter presenter);
void present(const QString &surfaceId);

// Whether "daemon/.env" holds a non-empty "DAEMON_TOKEN=" line (read every time).
bool thisMacIsRegistered();
// "relay_error.action." + the action's name.
QString actionTitleKey(RelayErrorAction action);
// The explained, localised text of a relay error message (the text unchanged
// when no rule matches).
QString explainedText(const QString &errorText, std::optional<bool> registered = std::nullopt);
Resolved resolve(const QString &text, std::function<void()> retry = {},
                 std::optional<bool> thisMacIsRegistered = std::nullopt);

} // namespace RelayErrorPresentation
