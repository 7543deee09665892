#include "AppleWebSignInError.h"

#include <Foundation/LanguageManager.h>

AppleWebSignInError::AppleWebSignInError(Kind kind, QString relayMessage)
    : m_kind(kind), m_relayMessage(std::move(relayMessage))
{
    m_what = (m_kind == Kind::SessionFailed ? QStringLiteral("Apple sign-in session failed") : errorDescription())
                 .toUtf8();
}

QString AppleWebSignInError::errorDescription() const
{
    switch (m_kind) {
    case Kind::NotConfigured:
        return QStringLiteral("Apple sign-in isn't set up on this Mac yet (needs the owner's Services ID).");
    case Kind::Cancelled:
        return QStringLiteral("Apple sign-in was cancelled.");
    case Kind::SessionFailed:
        return {};
    case Kind::NoToken:
        return QStringLiteral("Apple sign-in didn't return a session token.");
    case Kind::RelayError:
        return QStringLiteral("Apple sign-in failed: ") + m_relayMessage;
    }
    return {};
}

QString AppleWebSignInError::userMessage(const LanguageManager &language) const
{
    if (m_kind == Kind::SessionFailed)
        return language.L(QStringLiteral("macos.apple_sign_in.session_failed"));
    return errorDescription();
}
