#pragma once

#include <QMetaType>
#include <QString>

// Why a local attach gave up: the stream failed, the daemon's terminal
// channel is gone, or the stream ended without the terminal having ended.
class LocalAttachUnavailableReason {
public:
    enum class Kind { StreamError, ChannelDisconnected, StreamClosedWithoutTerminalEnd };

    LocalAttachUnavailableReason() = default;  // streamClosedWithoutTerminalEnd

    static LocalAttachUnavailableReason streamError(const QString &description)
    {
        return {Kind::StreamError, description};
    }
    static LocalAttachUnavailableReason channelDisconnected(const QString &description)
    {
        return {Kind::ChannelDisconnected, description};
    }
    static LocalAttachUnavailableReason streamClosedWithoutTerminalEnd()
    {
        return {Kind::StreamClosedWithoutTerminalEnd, {}};
    }
    // The error text of a failed stream: "terminal channel is disconnected"
    // in it makes a channelDisconnected reason, anything else a streamError.
    static LocalAttachUnavailableReason fromStreamFailure(const QString &description);

    Kind kind() const { return m_kind; }
    const QString &description() const { return m_description; }
    // The form written into diagnostic lines.
    QString diagDescription() const;

    bool operator==(const LocalAttachUnavailableReason &) const = default;

private:
    LocalAttachUnavailableReason(Kind kind, QString description)
        : m_kind(kind), m_description(std::move(description))
    {
    }

    Kind m_kind = Kind::StreamClosedWithoutTerminalEnd;
    QString m_description;
};

Q_DECLARE_METATYPE(LocalAttachUnavailableReason)
