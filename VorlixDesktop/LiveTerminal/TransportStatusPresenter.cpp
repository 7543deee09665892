/*
 * Turns an attach state into the value the overlay shows, in one pass with no stored state.
 * Connecting and ready show nothing, reconnecting and ended give a plain chip, and a failure
 * leaves the switch to be resolved into a remedy, a retry or plain error text. A remedy takes
 * precedence over an offered retry.
 */
#include "TransportStatusPresenter.h"

#include <Foundation/LanguageManager.h>
#include <UiKit/ActionableFailureResolver.h>

namespace {

QString surfaceText(const LanguageManager *language, const char *key, const QVariantList &values = {})
{
    // Without a language manager the key itself is shown and the values are dropped.
    const QString k = QString::fromLatin1(key);
    return language ? language->format(k, values) : k;
}

TransportStatusPresentation chip(TransportStatusPresentation::Tint tint, QString text)
{
    TransportStatusPresentation p;
    p.kind = TransportStatusPresentation::Kind::Chip;
    p.tint = tint;
    p.text = std::move(text);
    return p;
}

} // namespace

TransportStatusPresentation TransportStatusPresenter::present(const MacRealTermState &state,
                                                             const std::optional<QString> &retryTitle,
                                                             const LanguageManager *language,
                                                             const ActionableFailureResolver *failures)
{
    using Tint = TransportStatusPresentation::Tint;
    using Kind = TransportStatusPresentation::Kind;
    switch (state.kind()) {
    case MacRealTermState::Kind::Connecting:
    case MacRealTermState::Kind::Ready:
        return {};
    case MacRealTermState::Kind::Reconnecting:
        return chip(Tint::Warning, surfaceText(language, "macos.mac_real_terminal_surface.reconnecting",
                                               {QString::number(state.attempt())}));
    case MacRealTermState::Kind::Ended:
        return chip(Tint::Muted, surfaceText(language, "macos.mac_real_terminal_surface.session_ended"));
    case MacRealTermState::Kind::Failed:
        break;
    }
    ActionableFailure resolved;
    // The resolver is told whether a retry is offered; without a resolver, only the message and
    // the retry flag are filled in.
    if (failures) {
        resolved = failures->resolve(RelayFailure::refusal(state.message(), state.status()), bool(retryTitle));
    } else {
        resolved.message = state.message();
        resolved.isRetry = bool(retryTitle);
    }
    if (resolved.isRemedy) {
        TransportStatusPresentation p = chip(Tint::Warning, resolved.message);
        p.kind = Kind::ChipWithRemedy;
        p.actionTitle = resolved.actionTitle;
        p.code = resolved.code;
        return p;
    }
    // The chip starts without a button and becomes ChipWithRetry only when a title was given, so a
    // plain error chip keeps an empty actionTitle.
    TransportStatusPresentation p = chip(Tint::Error, resolved.message);
    p.code = resolved.code;
    if (retryTitle) {
        p.kind = Kind::ChipWithRetry;
        p.actionTitle = *retryTitle;
    }
    return p;
}
