#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The one line of status the live status indicator shows for the selected
// pane: nothing, reconnecting (with the attempt), updates interrupted, live
// or idle (with the age of the last update in `liveText`), or ended.
class LiveStatus {
    Q_GADGET
    QML_VALUE_TYPE(liveStatus)
    // "hidden", "reconnecting", "interrupted", "live", "idle" or "ended".
    Q_PROPERTY(QString kind READ kindName)
    Q_PROPERTY(int attempt READ attempt)
    Q_PROPERTY(QString liveText READ liveText)
public:
    enum class Kind { Hidden, Reconnecting, Interrupted, Live, Idle, Ended };

    LiveStatus() = default;
    static LiveStatus hidden() { return LiveStatus(Kind::Hidden); }
    static LiveStatus reconnecting(int attempt) { return LiveStatus(Kind::Reconnecting, attempt); }
    static LiveStatus interrupted() { return LiveStatus(Kind::Interrupted); }
    static LiveStatus live(QString text) { return LiveStatus(Kind::Live, 0, std::move(text)); }
    static LiveStatus idle(QString text) { return LiveStatus(Kind::Idle, 0, std::move(text)); }
    static LiveStatus ended() { return LiveStatus(Kind::Ended); }

    Kind kind() const { return m_kind; }
    QString kindName() const;
    int attempt() const { return m_attempt; }
    const QString &liveText() const { return m_liveText; }

    bool operator==(const LiveStatus &) const = default;

private:
    explicit LiveStatus(Kind kind, int attempt = 0, QString text = {})
        : m_kind(kind), m_attempt(attempt), m_liveText(std::move(text))
    {
    }

    Kind m_kind = Kind::Hidden;
    int m_attempt = 0;
    QString m_liveText;
};

Q_DECLARE_METATYPE(LiveStatus)
