#pragma once

#include <QByteArray>
#include <QString>

#include <Foundation/WordedError.h>

class LanguageManager;

// Why the web sign-in with Apple did not return an account token.
class AppleWebSignInError : public WordedError {
public:
    enum class Kind { RelayError, NotConfigured, Cancelled, SessionFailed, NoToken };

    explicit AppleWebSignInError(Kind kind, QString relayMessage = {});

    Kind kind() const { return m_kind; }
    const QString &relayMessage() const { return m_relayMessage; }
    // Empty for SessionFailed (its text is localised, see userMessage).
    QString errorDescription() const;
    QString userMessage(const LanguageManager &language) const;
    // userMessage kept to be worded when shown.
    RelayFailure failure() const override;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_relayMessage;
    QByteArray m_what;
};
