#pragma once

#include "TransportStatusPresentation.h"

#include <LiveTerminalCore/MacRealTermState.h>

#include <optional>

class ActionableFailureResolver;
class LanguageManager;

// Decides what the transport status overlay shows for an attach state. A
// failure is the refusal its message and status tell and goes through the app's one
// failure presentation, so it reads as on every other page: a rule's remedy
// gets its button (run by code through the same resolver); otherwise the
// failure's wording, with the retry button when one is offered.
class TransportStatusPresenter {
public:
    // `retryTitle`: the retry button's title, none for no retry button.
    // `failures`: none: a failure shows its message as it is.
    static TransportStatusPresentation present(const MacRealTermState &state, const std::optional<QString> &retryTitle,
                                               const LanguageManager *language,
                                               const ActionableFailureResolver *failures);
};
