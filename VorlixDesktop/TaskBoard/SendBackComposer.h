#pragma once

#include <RelayClientCore/RelayImageAttachment.h>

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "MacTaskBoardStore.h"
class QMimeData;

// The detail sheet's send-back block: a note for the worker and up to four
// screenshots, from the picker, a paste (Ctrl+V: files, images or text) or a
// drop. Sending scales each screenshot to at most 1280 pixels on its longer
// side and JPEG-encodes it under 200,000 bytes off the GUI thread, then asks
// the board store to reopen the task. One composer per open sheet.
class SendBackComposer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MacTaskBoardStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString taskId READ taskId WRITE setTaskId NOTIFY taskIdChanged)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY noteChanged)
    Q_PROPERTY(int imageCount READ imageCount NOTIFY imagesChanged)
    Q_PROPERTY(int imageLimit READ imageLimit CONSTANT)
    Q_PROPERTY(QString attachError READ attachErrorText NOTIFY attachErrorChanged)
    Q_PROPERTY(bool preparing READ isPreparing NOTIFY preparingChanged)
public:
    static constexpr int limit = 4;

    explicit SendBackComposer(QObject *parent = nullptr) : QObject(parent) {}

    MacTaskBoardStore *store() const { return m_store; }
    void setStore(MacTaskBoardStore *store);
    QString taskId() const { return m_taskId; }
    void setTaskId(const QString &taskId);
    QString note() const { return m_note; }
    void setNote(const QString &note);
    int imageCount() const { return int(m_images.size()); }
    int imageLimit() const { return limit; }
    const QList<QImage> &images() const { return m_images; }
    const std::optional<QString> &attachError() const { return m_attachError; }
    QString attachErrorText() const { return m_attachError.value_or(QString()); }
    bool isPreparing() const { return m_preparing; }

    // Ctrl+V: files and images are attached (clearing the error line), text
    // is added at the end of the note (noteFocusRequested follows).
    Q_INVOKABLE void paste();
    void pasteFrom(const QMimeData *mime);
    // The picker's files, read now; files that are no image are skipped.
    Q_INVOKABLE void addImageFiles(const QList<QUrl> &urls);
    // A drop (the QML drop event): its images are loaded, then attached.
    Q_INVOKABLE bool addDrop(QObject *dropEvent);
    Q_INVOKABLE void removeImage(int index);
    // Clears note, screenshots and error.
    Q_INVOKABLE void cancel();
    // The note (none when only spaces and tabs) and the screenshots that
    // convert go to the store; when none converts, the error line says so.
    Q_INVOKABLE void send();

    // The note as sent: none when it holds only spaces and tabs, else as typed.
    static std::optional<QString> noteArgument(const QString &note);
    // The screenshots as sent (any thread); those that do not encode are left out.
    static QList<RelayImageAttachment> payloads(const QList<QImage> &images);

Q_SIGNALS:
    void storeChanged();
    void taskIdChanged();
    void noteChanged();
    void imagesChanged();
    void attachErrorChanged();
    void preparingChanged();
    void noteFocusRequested();
    // The note and screenshots went to the store.
    void sent();

private:
    void appendImages(const QList<QImage> &images);
    void setAttachError(const std::optional<QString> &error);
    void setPreparing(bool preparing);

    QPointer<MacTaskBoardStore> m_store;
    QString m_taskId;
    QString m_note;
    QList<QImage> m_images;
    std::optional<QString> m_attachError;
    bool m_preparing = false;
};
