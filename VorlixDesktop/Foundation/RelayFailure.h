#pragma once

#include <DeviceApprovalCore/RelayErrorExplanation.h>

#include <QMetaType>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

// A failed relay or daemon call as the user is told about it. Read once from
// the exception the call threw, it keeps facts and string-table keys, never a
// sentence: text() words it in the language of the moment it is shown, so a
// failure already on screen follows a language switch. Every page shows a
// failure through text(), so one refusal reads the same everywhere: a refusal
// explained by the relay error rules (a 401 whose words name no rule as an
// expired session, a 403 without words as a device the account does not
// approve), else the relay's own message ("HTTP <status>" when it
// gave none); no reply at all, the app's
// words for the network layer's code; anything else, its description. during() names what
// was tried around it. Views take it whole and word it (`text`) or hand it to
// the failure resolver for its remedy.
class RelayFailure {
    Q_GADGET
    QML_VALUE_TYPE(relayFailure)
    Q_PROPERTY(QString text READ text)
    Q_PROPERTY(bool isNone READ isNone)
public:
    enum class Kind {
        None,
        Refused,     // the relay answered with a status outside 200-299
        NoReply,     // no connection, DNS, TLS, the time-out
        Unreadable,  // a reply that did not read
        Daemon,      // the local daemon refused or could not be reached
        Other,
        Notice,      // the app's own failure: a text key and its values
        Cancelled,   // the user ended it (a notice that is no failure to show)
    };

    RelayFailure() = default;
    static RelayFailure from(std::exception_ptr error);
    // A refusal known only by its text (a reply's or a tool's error field).
    static RelayFailure refusal(const QString &message, int status = 0);
    static RelayFailure notice(const QString &key, const QVariantList &values = {});
    // The user ended the attempt; worded by `key` where it is said at all.
    static RelayFailure cancelled(const QString &key);
    // This failure as the outcome of an attempt worded by `key`: its values,
    // then this failure's text for the last placeholder.
    RelayFailure during(const QString &key, const QVariantList &values = {}) const;

    Kind kind() const { return m_kind; }
    bool isNone() const { return m_kind == Kind::None; }
    bool isRefused() const { return m_kind == Kind::Refused; }
    bool isCancelled() const { return m_kind == Kind::Cancelled; }
    bool isStatus(int status) const { return m_kind == Kind::Refused && m_status == status; }
    // The relay no longer takes the account's sign-in: a 401 whose words name
    // no other rule (a 401 naming a daemon's token is that rule's, not a
    // reason to sign the user out).
    bool isExpiredSignIn() const;
    int status() const { return m_status; }
    // The relay's message, or the error's description.
    const QString &message() const { return m_message; }
    const std::optional<QString> &reason() const { return m_reason; }
    QNetworkReply::NetworkError networkError() const { return m_networkError; }
    // No connection (the network is down, or the connection was lost).
    bool isOffline() const;
    bool isTimeout() const;
    // The relay error rule that explains a refusal, if one does.
    std::optional<RelayErrorExplanation> explanation() const;
    // The code of the relay error rule that explains it, or "".
    QString code() const;

    // In the app's language now ("" for None).
    QString text() const;
    // The string-table key that words a request that got no reply, by the
    // network layer's code (whose own text is English only).
    static QString noReplyKey(QNetworkReply::NetworkError error);

    bool operator==(const RelayFailure &) const = default;

private:
    QString causeText() const;

    Kind m_kind = Kind::None;
    int m_status = 0;
    QString m_message;
    std::optional<QString> m_reason;
    QNetworkReply::NetworkError m_networkError = QNetworkReply::NoError;
    // Whether this computer was registered when the call failed (its rules' wording).
    bool m_registered = true;
    // What was tried ("" when nothing is named).
    QString m_key;
    QVariantList m_values;
    // Notice: its text.
    QString m_noticeKey;
    QVariantList m_noticeValues;
};

Q_DECLARE_METATYPE(RelayFailure)
