#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>

// Why a file dropped, picked or pasted onto a pane is not delivered. Each
// reason has its own text under "macos.terminal_drop.error."; three of them
// take arguments (sizes as byte-count texts, or the relay's reason).
class DroppedFileRejection {
public:
    enum class Kind {
        TooLarge,
        DaemonUnavailable,
        MultipleFiles,
        NotLocalFile,
        FileGone,
        Folder,
        Unreadable,
        AccessIncomplete,
        ImageLoadFailed,
        ExceedsUploadLimit,
        NoPaneSelected,
        TransportUnavailable,
        DeliveryFailed,
        NotAuthenticated,
        BadResponse,
        SendFailed,
        PaneGone,
    };

    static DroppedFileRejection tooLarge(int64_t actualBytes) { return {Kind::TooLarge, actualBytes, {}}; }
    static DroppedFileRejection daemonUnavailable(QString message) { return {Kind::DaemonUnavailable, 0, std::move(message)}; }
    static DroppedFileRejection of(Kind kind) { return {kind, 0, {}}; }

    Kind kind() const { return m_kind; }
    int64_t actualBytes() const { return m_actualBytes; }  // TooLarge only
    const QString &message() const { return m_message; }  // DaemonUnavailable only

    // The text's key, "macos.terminal_drop.error.…".
    QString key() const;
    // The values of the text's placeholders, in order, byte counts written for `locale`.
    QStringList arguments(const QLocale &locale) const;

    // A byte count with its unit: bytes, KB or MB (1 KB = 1,024 bytes), never larger units.
    static QString byteCountText(int64_t bytes, const QLocale &locale);

    bool operator==(const DroppedFileRejection &) const = default;

private:
    DroppedFileRejection(Kind kind, int64_t bytes, QString message)
        : m_kind(kind), m_actualBytes(bytes), m_message(std::move(message))
    {
    }

    Kind m_kind;
    int64_t m_actualBytes;
    QString m_message;
};
