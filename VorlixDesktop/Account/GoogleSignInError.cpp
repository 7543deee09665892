#include "GoogleSignInError.h"

GoogleSignInError::GoogleSignInError(Kind kind, QString detail) : m_kind(kind), m_detail(std::move(detail))
{
    m_what = errorDescription().toUtf8();
}

QString GoogleSignInError::errorDescription() const
{
    switch (m_kind) {
    case Kind::NotConfigured:
        return QStringLiteral("Google sign-in isn't set up on this Mac yet (needs the owner's Google OAuth client).");
    case Kind::Cancelled:
        return QStringLiteral("Google sign-in was cancelled.");
    case Kind::NoIdToken:
        return QStringLiteral("Google didn't return an ID token.");
    case Kind::TokenExchangeFailed:
        return QStringLiteral("Google token exchange failed: ") + m_detail;
    }
    return {};
}
