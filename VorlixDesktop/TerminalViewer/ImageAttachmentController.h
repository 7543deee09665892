#pragma once

#include <QCoro/QCoroTask>

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

class ImageSending;

// The images attached for a pane but not sent yet, and their send with a line
// of text. Each pane (of each machine) keeps its own pending images; the
// published list is the current pane's. At most four per pane.
//
// A send owns the images it takes: those pending at its start that no other
// send has taken. On success exactly those leave the list, so an image added
// while a send was in flight stays for the next send, and two overlapping
// sends never carry the same image. On any failure the send's images stay
// (and are free again) for another try.
//
// Main thread; image encoding runs on a worker thread.
class ImageAttachmentController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the terminal surface")
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingImagesChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY lastErrorChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
public:
    static constexpr int maxPending = 4;

    // `client` carries images to a pane of this machine when a send names no
    // other transport.
    explicit ImageAttachmentController(ImageSending &client, QObject *parent = nullptr);

    // Which pane the published list belongs to ("" machine: this one).
    void setTarget(const QString &machineId, const QString &paneId);
    // The machine id of a viewer showing another machine's daemon, or this one (none).
    static QString machineIdFor(std::optional<int64_t> remoteDaemonId)
    {
        return remoteDaemonId ? QString::number(*remoteDaemonId) : QString();
    }
    const QString &targetPaneId() const { return m_target.second; }
    const QString &targetMachineId() const { return m_target.first; }

    QList<QImage> pendingImages() const;
    int pendingCount() const { return static_cast<int>(pendingImages().size()); }
    bool isSending() const { return m_sendsInFlight > 0; }
    bool hasError() const { return m_lastError.has_value(); }
    const std::optional<QString> &lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }

    // Appends to the current pane's images; a fifth is dropped silently.
    void addImage(const QImage &image);
    // Out-of-range indexes are ignored.
    Q_INVOKABLE void removeImage(int index);
    // One image as PNG and TIFF in one item, several as images; false with
    // nothing pending (the clipboard is left alone).
    Q_INVOKABLE bool copyPendingImagesToPasteboard();
    // The user read the error.
    Q_INVOKABLE void clearLastError() { setLastError(std::nullopt); }

    // Sends the images pending for `paneId` (of the current machine) with
    // `text`, through `sender` or else the client. True on success.
    QCoro::Task<bool> send(QString paneId, QString text, ImageSending *sender = nullptr);

    static constexpr const char *encodeFailedText = "Couldn't prepare the image for sending.";
    static constexpr const char *sendFailedPrefix = "Send failed: ";
    static constexpr const char *refusedText = "Couldn't send \u2014 the pane may be busy.";

Q_SIGNALS:
    void pendingImagesChanged();
    void isSendingChanged();
    void lastErrorChanged();

private:
    struct Pending {
        quint64 serial;
        QImage image;
        bool taken = false;  // by a send in flight
    };
    using Target = std::pair<QString, QString>;  // machine, pane

    QList<Pending> &listFor(const Target &target) { return m_pending[target]; }
    void setLastError(std::optional<QString> error);
    // Frees the images a failed send took.
    void release(const Target &target, const QList<quint64> &serials);
    void endSend();

    ImageSending &m_client;
    Target m_target;
    std::map<Target, QList<Pending>> m_pending;
    quint64 m_nextSerial = 0;
    int m_sendsInFlight = 0;
    std::optional<QString> m_lastError;
};
