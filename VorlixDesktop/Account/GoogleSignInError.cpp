/*
 * Gives each Google sign-in failure its text. failure() holds the mapping from kind to text key,
 * and errorDescription() and what() both derive from it.
 */
#include "GoogleSignInError.h"

#include <Foundation/RelayFailure.h>
#include <Foundation/LanguageManager.h>

GoogleSignInError::GoogleSignInError(Kind kind, QString detail) : m_kind(kind), m_detail(std::move(detail))
{
    // Needs m_kind and m_detail already set. what() keeps the wording made here, while
    // errorDescription() words it anew.
    m_what = errorDescription().toUtf8();
}

QString GoogleSignInError::errorDescription() const
{
    return failure().text();
}

RelayFailure GoogleSignInError::failure() const
{
    switch (m_kind) {
    case Kind::NotConfigured: return RelayFailure::notice(QStringLiteral("sign_in.google.not_configured"));
    case Kind::Cancelled: return RelayFailure::cancelled(QStringLiteral("sign_in.google.cancelled"));
    case Kind::NoIdToken: return RelayFailure::notice(QStringLiteral("sign_in.google.no_token"));
    case Kind::TokenExchangeFailed: return RelayFailure::notice(QStringLiteral("sign_in.google.failed"), {m_detail});
    }
    return {};
}
