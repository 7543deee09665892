#include "AppleWebSignInCoordinator.h"

#include "AccountBuildSettings.h"
#include "AppleWebSignInError.h"
#include "DesktopUrlOpener.h"
#include "WebSignInCallback.h"
#include "WebSignInRandom.h"

#include <Platform/OpenUrlHandoff.h>
#include <Platform/SignalWait.h>

#include <QList>
#include <QUrlQuery>


namespace {

QList<QPointer<AppleWebSignInCoordinator>> &waitingCoordinators()
{
    static QList<QPointer<AppleWebSignInCoordinator>> list;
    return list;
}

} // namespace

AppleWebSignInCoordinator::AppleWebSignInCoordinator(UrlOpener *opener, QObject *parent)
    : QObject(parent), m_opener(opener ? opener : &DesktopUrlOpener::shared())
{
}

AppleWebSignInCoordinator::~AppleWebSignInCoordinator()
{
    waitingCoordinators().removeAll(QPointer<AppleWebSignInCoordinator>(this));
}

QUrl AppleWebSignInCoordinator::authorizationURL(const AppleWebConfig &config, const QString &state)
{
    QUrl url(AccountBuildSettings::appleAuthBase() + QStringLiteral("/auth/authorize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), config.servicesId);
    query.addQueryItem(QStringLiteral("redirect_uri"), config.relayCallback);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("response_mode"), QStringLiteral("form_post"));
    query.addQueryItem(QStringLiteral("scope"), QStringLiteral("name email"));
    query.addQueryItem(QStringLiteral("state"), state);
    url.setQuery(query);
    return url;
}

bool AppleWebSignInCoordinator::handleCallbackURL(const QUrl &url)
{
    for (const QPointer<AppleWebSignInCoordinator> &coordinator : waitingCoordinators()) {
        if (coordinator && coordinator->m_waiting
            && url.scheme().compare(coordinator->m_scheme, Qt::CaseInsensitive) == 0) {
            Q_EMIT coordinator->sessionEnded(url);
            return true;
        }
    }
    return false;
}

void AppleWebSignInCoordinator::acceptCallbacksFrom(OpenUrlHandoff &handoff)
{
    QObject::connect(&handoff, &OpenUrlHandoff::urlReceived, &handoff,
                     [](const QUrl &url) { handleCallbackURL(url); });
}

void AppleWebSignInCoordinator::cancel()
{
    if (m_waiting)
        Q_EMIT sessionEnded(QUrl());
}

QCoro::Task<QString> AppleWebSignInCoordinator::signIn()
{
    const std::optional<AppleWebConfig> config = AppleWebConfig::current();
    if (!config)
        throw AppleWebSignInError(AppleWebSignInError::Kind::NotConfigured);
    const QString state = WebSignInRandom::state();
    m_scheme = config->appScheme;
    // One sign-in waits at a time: a new one replaces the earlier session.
    for (const QPointer<AppleWebSignInCoordinator> &other : waitingCoordinators()) {
        if (other && other != this)
            other->cancel();
    }
    waitingCoordinators().removeAll(QPointer<AppleWebSignInCoordinator>(this));
    waitingCoordinators().append(QPointer<AppleWebSignInCoordinator>(this));
    m_waiting = true;
    QPointer<AppleWebSignInCoordinator> self(this);
    if (!m_opener->open(authorizationURL(*config, state))) {
        m_waiting = false;
        throw AppleWebSignInError(AppleWebSignInError::Kind::SessionFailed);
    }
    const auto ended = co_await SignalWait(this, &AppleWebSignInCoordinator::sessionEnded, m_timeout);
    if (!self)
        throw AppleWebSignInError(AppleWebSignInError::Kind::Cancelled);
    m_waiting = false;
    waitingCoordinators().removeAll(QPointer<AppleWebSignInCoordinator>(this));
    if (!ended || ended->isEmpty())
        throw AppleWebSignInError(AppleWebSignInError::Kind::Cancelled);
    const QUrl callback = *ended;
    const QUrlQuery query(callback);
    const auto returnedState = WebSignInCallback::queryValue(query, QStringLiteral("state"));
    if (!returnedState || *returnedState != state)
        throw AppleWebSignInError(AppleWebSignInError::Kind::RelayError, QStringLiteral("state mismatch"));
    if (const auto error = WebSignInCallback::queryValue(query, QStringLiteral("error")))
        throw AppleWebSignInError(AppleWebSignInError::Kind::RelayError, *error);
    const auto token = WebSignInCallback::queryValue(query, QStringLiteral("token"));
    if (!token || token->isEmpty())
        throw AppleWebSignInError(AppleWebSignInError::Kind::NoToken);
    co_return *token;
}
