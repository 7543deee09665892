#pragma once

#include <QByteArray>
#include <QString>

#include <Foundation/WordedError.h>


// Why the Google sign-in did not return an ID token.
class GoogleSignInError : public WordedError {
public:
    enum class Kind { TokenExchangeFailed, NotConfigured, Cancelled, NoIdToken };

    explicit GoogleSignInError(Kind kind, QString detail = {});

    Kind kind() const { return m_kind; }
    const QString &detail() const { return m_detail; }
    QString errorDescription() const;
    // errorDescription kept to be worded when shown.
    RelayFailure failure() const override;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_detail;
    QByteArray m_what;
};
