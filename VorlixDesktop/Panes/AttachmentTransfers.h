#pragma once

#include "AttachmentDeliveryQueue.h"
#include "AttachmentInput.h"
#include "AttachmentTransfer.h"
#include "AttachmentTransferItem.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class ComposerSender;
class DroppedFileRejection;
class LanguageManager;
class PaneAutoFit;
class PaneContentStore;
class PaneMachineTarget;
class PaneSelection;

// The files and images a viewer hands to its selected pane: the transfer
// record the views show (name, machine, progress, phase), where only the
// newest transfer's reports count and an attached record goes 1.5 s later;
// the deliveries, run strictly in the order they were handed over, whose
// failure text carries over to the later deliveries of the same burst; the
// upload of a dropped file to another machine's pane; and the text inputs
// that take the staged paths for a pane of this machine. Errors show on the
// composer's error line, an upload as the composer's sending. Main thread.
class AttachmentTransfers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a terminal viewer model")
    Q_PROPERTY(bool hasLocalUploadProgress READ hasLocalUploadProgress NOTIFY localUploadProgressChanged)
    Q_PROPERTY(double localUploadProgress READ localUploadProgressValue NOTIFY localUploadProgressChanged)
    Q_PROPERTY(AttachmentTransferItem attachmentTransfer READ attachmentTransferItem NOTIFY attachmentTransferChanged)
public:
    struct Collaborators {
        // Whose error line and sending flag the deliveries share.
        ComposerSender &composer;
        PaneSelection &selection;
        const PaneMachineTarget &machine;
        // Chat mode decides which input takes paths.
        const PaneAutoFit &autoFit;
        // Told of the activity an upload starts.
        PaneContentStore &content;
        LanguageManager &language;
    };
    enum class InsertFailure { PaneChanged, InputUnavailable };
    using Delivery = AttachmentDeliveryQueue::Operation;

    static constexpr int attachedClearMs = 1500;

    explicit AttachmentTransfers(Collaborators collaborators, QObject *parent = nullptr);

    const std::optional<AttachmentTransfer> &attachmentTransfer() const { return m_attachmentTransfer; }
    AttachmentTransferItem attachmentTransferItem() const { return AttachmentTransferItem(m_attachmentTransfer); }
    const std::optional<double> &localUploadProgress() const { return m_localUploadProgress; }
    bool hasLocalUploadProgress() const { return m_localUploadProgress.has_value(); }
    double localUploadProgressValue() const { return m_localUploadProgress.value_or(0.0); }

    // Starts a transfer; its id is the newest generation.
    QUuid beginAttachmentTransfer(const QString &name);
    // Progress of the transfer `generation`; ignored unless it is the newest.
    void updateLocalUploadProgress(double fraction, const QUuid &generation);
    // The transfer is attached; its record goes 1.5 s later unless a newer one began.
    void endLocalUpload(const QUuid &id);
    void failAttachmentTransfer(const QUuid &id, const QString &message);
    // Forgets the transfer without a message.
    void cancelAttachmentTransfer(const QUuid &id);
    // Runs `delivery` after every delivery handed over before it.
    QCoro::Task<> deliverAttachmentInOrder(Delivery delivery);
    // Uploads a file to the selected pane of another machine; true on success.
    QCoro::Task<bool> sendDroppedFile(QUrl fileURL, std::optional<QUuid> progressGeneration);
    // Types text into a registered input of the selected pane; none on success.
    std::optional<InsertFailure> insertAttachmentPaths(const QString &text, const QString &paneId);
    // Adds (or replaces) and removes the input under the caller's token.
    void registerAttachmentInput(const QUuid &id, AttachmentInput input) { m_inputs.insert(id, std::move(input)); }
    void unregisterAttachmentInput(const QUuid &id) { m_inputs.remove(id); }
    // The user's text of a refused delivery, in the viewer's language.
    QString rejectionText(const DroppedFileRejection &rejection) const;

Q_SIGNALS:
    void localUploadProgressChanged();
    void attachmentTransferChanged();

private:
    void setAttachmentTransfer(const std::optional<AttachmentTransfer> &transfer);
    void setLocalUploadProgress(const std::optional<double> &progress);
    QCoro::Task<> clearAttachedLater(QUuid id);

    ComposerSender &m_composer;
    PaneSelection &m_selection;
    const PaneMachineTarget &m_machine;
    const PaneAutoFit &m_autoFit;
    PaneContentStore &m_content;
    LanguageManager &m_language;
    AttachmentDeliveryQueue m_deliveries;

    std::optional<AttachmentTransfer> m_attachmentTransfer;
    std::optional<double> m_localUploadProgress;
    std::optional<QUuid> m_localUploadGeneration;
    QHash<QUuid, AttachmentInput> m_inputs;
    // The latest failure of the current burst of deliveries.
    std::optional<QString> m_burstFailure;
};
