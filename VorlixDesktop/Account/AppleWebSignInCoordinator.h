#pragma once

#include "AppleWebConfig.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

class OpenUrlHandoff;
class UrlOpener;

// Sign in with Apple through the web: opens Apple's authorization page in the
// browser with the relay as the redirect target; the relay signs the user in
// and sends the browser on to this app's URL scheme with its account token,
// which reaches the running app (handleCallbackURL) and ends the wait.
class AppleWebSignInCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::minutes defaultTimeout{10};

    // A null opener means the desktop's browser.
    explicit AppleWebSignInCoordinator(UrlOpener *opener = nullptr, QObject *parent = nullptr);
    ~AppleWebSignInCoordinator() override;

    // The relay's account token. Throws AppleWebSignInError.
    QCoro::Task<QString> signIn();
    // Ends a running sign-in as cancelled.
    void cancel();
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // Delivers a URL opened for the app to the sign-in waiting on its scheme;
    // false when none is waiting for it.
    static bool handleCallbackURL(const QUrl &url);
    // Routes the URLs a second start of the app hands over to handleCallbackURL.
    static void acceptCallbacksFrom(OpenUrlHandoff &handoff);

    static QUrl authorizationURL(const AppleWebConfig &config, const QString &state);

Q_SIGNALS:
    // An empty URL: the session ended without a callback (cancelled).
    void sessionEnded(const QUrl &callback);

private:
    UrlOpener *m_opener;
    std::chrono::milliseconds m_timeout = defaultTimeout;
    QString m_scheme;
    bool m_waiting = false;
};
