#include "TransportStatusPresenter.h"

#include <Foundation/LanguageManager.h>

namespace {

QString surfaceText(const LanguageManager *language, const char *key, const QVariantList &values = {})
{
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

TransportStatusPresenter::Result TransportStatusPresenter::present(const MacRealTermState &state,
                                                                   const std::optional<QString> &retryTitle,
                                                                   const LanguageManager *language,
                                                                   const Resolver &resolve)
{
    using Tint = TransportStatusPresentation::Tint;
    using Kind = TransportStatusPresentation::Kind;
    switch (state.kind()) {
    case MacRealTermState::Kind::Connecting:
    case MacRealTermState::Kind::Ready:
        return {};
    case MacRealTermState::Kind::Reconnecting:
        return {chip(Tint::Warning, surfaceText(language, "macos.mac_real_terminal_surface.reconnecting",
                                                {QString::number(state.attempt())})),
                {}};
    case MacRealTermState::Kind::Ended:
        return {chip(Tint::Muted, surfaceText(language, "macos.mac_real_terminal_surface.session_ended")), {}};
    case MacRealTermState::Kind::Failed:
        break;
    }
    if (resolve) {
        RelayErrorPresentation::Resolved resolved = resolve(state.message());
        if (resolved.code && resolved.actionTitle && resolved.action) {
            TransportStatusPresentation p = chip(Tint::Warning, resolved.message);
            p.kind = Kind::ChipWithRemedy;
            p.actionTitle = *resolved.actionTitle;
            p.code = *resolved.code;
            return {p, std::move(resolved.action)};
        }
    }
    TransportStatusPresentation p = chip(Tint::Error, state.message());
    if (retryTitle) {
        p.kind = Kind::ChipWithRetry;
        p.actionTitle = *retryTitle;
    }
    return {p, {}};
}
