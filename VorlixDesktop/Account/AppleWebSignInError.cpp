/*
 * Turns each way the Apple web sign-in can end without a token into text. failure() maps a kind to
 * its text key, and errorDescription() is worded from that result for every kind but
 * SessionFailed, whose text userMessage() looks up in the language it is given.
 */
#include "AppleWebSignInError.h"

#include <Foundation/RelayFailure.h>

#include <Foundation/LanguageManager.h>

AppleWebSignInError::AppleWebSignInError(Kind kind, QString relayMessage)
    : m_kind(kind), m_relayMessage(std::move(relayMessage))
{
    // Runs after m_kind and m_relayMessage are set, since failure() reads both. SessionFailed
    // needs its own fixed text here because errorDescription() is empty for it.
    m_what = (m_kind == Kind::SessionFailed ? QStringLiteral("Apple sign-in session failed") : errorDescription())
                 .toUtf8();
}

QString AppleWebSignInError::errorDescription() const
{
    return m_kind == Kind::SessionFailed ? QString() : failure().text();
}

QString AppleWebSignInError::userMessage(const LanguageManager &language) const
{
    if (m_kind == Kind::SessionFailed)
        return language.L(QStringLiteral("macos.apple_sign_in.session_failed"));
    return errorDescription();
}

RelayFailure AppleWebSignInError::failure() const
{
    switch (m_kind) {
    case Kind::NotConfigured: return RelayFailure::notice(QStringLiteral("sign_in.apple.not_configured"));
    case Kind::Cancelled: return RelayFailure::cancelled(QStringLiteral("sign_in.apple.cancelled"));
    case Kind::SessionFailed: return RelayFailure::notice(QStringLiteral("macos.apple_sign_in.session_failed"));
    case Kind::NoToken: return RelayFailure::notice(QStringLiteral("sign_in.apple.no_token"));
    case Kind::RelayError: return RelayFailure::notice(QStringLiteral("sign_in.apple.failed"), {m_relayMessage});
    }
    return {};
}
