#include "GoogleSignInError.h"
#include <Foundation/LanguageManager.h>

GoogleSignInError::GoogleSignInError(Kind kind, QString detail) : m_kind(kind), m_detail(std::move(detail))
{
    m_what = errorDescription().toUtf8();
}

QString GoogleSignInError::errorDescription() const
{
    switch (m_kind) {
    case Kind::NotConfigured:
        return LanguageManager::text(QStringLiteral("sign_in.google.not_configured"));
    case Kind::Cancelled:
        return LanguageManager::text(QStringLiteral("sign_in.google.cancelled"));
    case Kind::NoIdToken:
        return LanguageManager::text(QStringLiteral("sign_in.google.no_token"));
    case Kind::TokenExchangeFailed:
        return LanguageManager::text(QStringLiteral("sign_in.google.failed"), {m_detail});
    }
    return {};
}
