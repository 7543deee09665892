#pragma once

#include "RelayAccountStore.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

// What the sign-in and account board pages need from the account layer: a
// sign-in store of their own on the relay chosen now, whether an account token
// is stored, the web sign-in and web site settings, and the registration rule
// that enables the Create Account button.
class AccountPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit AccountPages(QObject *parent = nullptr);

    // A sign-in store on the current relay endpoint's base URL with the stored
    // account token, for `owner` (the page). It goes with the page, except that
    // a sign-in or session check under way runs to its end first (at most
    // settleLimitMs), so leaving the page never cuts a sign-in short.
    Q_INVOKABLE RelayAccountStore *createAccountStore(QObject *owner) const;

    static constexpr int settleLimitMs = 120000;
    // Whether any account token is stored (read on every call).
    Q_INVOKABLE static bool hasStoredAccountToken();
    // Whether Google sign-in is configured.
    Q_INVOKABLE static bool googleConfigured();
    // True exactly when the registration input passes the store's own check.
    Q_INVOKABLE static bool canSubmitRegistration(const QString &email, const QString &password,
                                                  const QString &confirmPassword);
    // The product web site of the current relay: the China one for the China
    // relay, the global one otherwise.
    Q_INVOKABLE static QString marketingApex();
    // Opens an http(s) address in the desktop's browser.
    Q_INVOKABLE static bool openWebPage(const QUrl &url);
};
