#pragma once

#include "TransportStatusPresentation.h"

#include <Account/RelayErrorPresentation.h>

#include <LiveTerminalCore/MacRealTermState.h>

#include <functional>
#include <optional>

class LanguageManager;

// Decides what the transport status overlay shows for an attach state. A
// failure goes through the relay-error rules: a recognised error with a
// remedy gets its button; otherwise the reported message, with the retry
// button when one is offered.
class TransportStatusPresenter {
public:
    // Explains a failure message (RelayErrorPresentation::resolve with the app's remedies).
    using Resolver = std::function<RelayErrorPresentation::Resolved(const QString &message)>;

    struct Result {
        TransportStatusPresentation presentation;
        std::function<void()> remedy;  // the remedy button's action
    };

    // `retryTitle`: the retry button's title, none for no retry button.
    static Result present(const MacRealTermState &state, const std::optional<QString> &retryTitle,
                          const LanguageManager *language, const Resolver &resolve);
};
