#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

// The decision answers being posted, by flight key, shared by every Inbox
// store of the app: the same card is never posted twice at once, through any
// store. A key names the relay, the account's bearer token, the thread
// and the message, so it holds a secret: it is never logged. Main thread only.
class DecisionAnswerFlights {
public:
    // "<base URL>|<bearer or nothing>|<slug>|<message id as shortest text, a
    // whole number with ".0">".
    static QString key(const QUrl &baseURL, const std::optional<QString> &bearer, const QString &slug,
                       double messageId);

    // False when the key is already flying.
    bool begin(const QString &key);
    void end(const QString &key);
    bool contains(const QString &key) const { return m_active.contains(key); }
    bool isEmpty() const { return m_active.isEmpty(); }

private:
    QSet<QString> m_active;
};
