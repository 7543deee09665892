#pragma once

#include <QNetworkReply>
#include <QString>

#include <exception>
#include <optional>

// A failed Inbox relay call, read once from the exception it threw: a
// refused request (the relay's status, message and reason), no reply at all
// (the network layer's code), or anything else (a reply that did not read).
struct InboxFailure {
    enum class Kind { Relay, Transport, Other };

    Kind kind = Kind::Other;
    int status = 0;
    QString message;  // the relay's message, or the error's description
    std::optional<QString> reason;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;

    static InboxFailure from(std::exception_ptr error);

    bool isRelay() const { return kind == Kind::Relay; }
    bool isStatus(int code) const { return kind == Kind::Relay && status == code; }
    // The text a list shows: a refused request explained by the relay error
    // rules in the app language (its own message when no rule matches); the
    // description of any other failure.
    QString userText() const;
    // No connection (the network is down, or the connection was lost).
    bool isOffline() const;
    bool isTimeout() const;
};
