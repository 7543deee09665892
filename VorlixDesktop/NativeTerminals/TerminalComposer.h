#pragma once

#include "ComposerHistoryRecall.h"
#include "SlashCommandPaletteModel.h"

#include <TerminalViewer/ImageAttachmentController.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

class ComposerTarget;
class QMimeData;

// The composer bar's state and rules: the draft, recall of sent messages, the
// slash-command palette with its highlight, and what Return, the arrow keys,
// Ctrl+U, Ctrl+D and pasting do. Sends go through the pane viewer behind
// `target`; images pending for another machine's pane wait in
// `imageController` and go with the text; files and images for a pane of
// this machine are staged and their paths added to the draft. The bar only
// keeps its draft. Main thread.
class TerminalComposer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ComposerTarget *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(SlashCommandPaletteModel *palette READ palette CONSTANT)
    Q_PROPERTY(bool paletteShown READ paletteShown NOTIFY paletteChanged)
    Q_PROPERTY(int paletteSelection READ paletteSelection WRITE setPaletteSelection NOTIFY paletteSelectionChanged)
    Q_PROPERTY(bool slashCommandDraft READ slashCommandDraft NOTIFY draftChanged)
    Q_PROPERTY(bool hasDraftText READ hasDraftText NOTIFY draftChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    Q_PROPERTY(bool browsingHistory READ browsingHistory NOTIFY browsingHistoryChanged)
    Q_PROPERTY(ImageAttachmentController *imageController READ imageController WRITE setImageController NOTIFY imageControllerChanged)
    Q_PROPERTY(int pendingImageCount READ pendingImageCount NOTIFY pendingImagesChanged)
    Q_PROPERTY(bool canAttachImage READ canAttachImage NOTIFY canAttachImageChanged)
    // The banner's text: none while a transfer is shown; else the image
    // send's error, else the text send's. Outside text: show as plain text.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
public:
    static constexpr int maxPendingImages = 4;

    explicit TerminalComposer(QObject *parent = nullptr);
    ~TerminalComposer() override;

    ComposerTarget *target() const { return m_target; }
    void setTarget(ComposerTarget *target);
    const QString &draft() const { return m_draft; }
    void setDraft(const QString &draft);
    SlashCommandPaletteModel *palette() { return &m_palette; }
    bool paletteShown() const { return m_palette.count() > 0; }
    int paletteSelection() const { return m_paletteSelection; }
    void setPaletteSelection(int selection);
    bool slashCommandDraft() const;
    bool hasDraftText() const { return !m_draft.trimmed().isEmpty(); }
    bool canSubmit() const;
    bool browsingHistory() const { return m_recall.isBrowsing(); }
    ImageAttachmentController *imageController() const { return m_images; }
    void setImageController(ImageAttachmentController *controller);
    int pendingImageCount() const;
    bool canAttachImage() const;
    QString errorText() const;

    // A key pressed while the bar's window is active, before the field sees
    // it; true when the composer took it.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool fieldFocused);
    // Return in the field: nothing while an input method composes.
    Q_INVOKABLE void returnPressed(bool inputMethodComposing);
    // The send button and Ctrl+Shift+Return.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void choosePaletteRow(int row);
    Q_INVOKABLE void dismissPalette();
    Q_INVOKABLE void stepHistory(bool older);
    // Ctrl+U: the current line up to the caret goes; returns the new caret.
    Q_INVOKABLE int discardLine(int caret);
    // Ctrl+D.
    Q_INVOKABLE void clearDraft();
    // Pasted text goes to the end of the draft, not to the caret.
    Q_INVOKABLE void pasteText(const QString &text);
    // Ctrl+Shift+V: paste(), with the clipboard.
    Q_INVOKABLE void pasteFromClipboard();
    // What a paste holds, first match wins: local files are staged for a
    // pane of this machine; images join the pending images of another
    // machine's pane (up to four) or are staged for this machine's; text goes
    // to the end of the draft. An empty paste changes nothing.
    void paste(const QMimeData *mime);
    // Images chosen in the picker: loaded into the pending images for
    // another machine's pane (unreadable files skipped, up to four), staged
    // as files for this machine's.
    Q_INVOKABLE void attachPickedImages(const QList<QUrl> &files);
    // A staged file's path (already quoted), after a space when needed.
    Q_INVOKABLE bool appendAttachmentPath(const QString &path);
    Q_INVOKABLE void sendNavKey(const QString &keyName);
    Q_INVOKABLE void retryPending();

Q_SIGNALS:
    void targetChanged();
    void draftChanged();
    void paletteChanged();
    void paletteSelectionChanged();
    void canSubmitChanged();
    void browsingHistoryChanged();
    // The field should take keyboard focus.
    void focusRequested();
    // The field's caret should move there (after a line discard).
    void caretRequested(int position);
    void imageControllerChanged();
    void pendingImagesChanged();
    void canAttachImageChanged();
    void errorTextChanged();

private:
    void writeDraft(const QString &draft, bool fromHistory);
    void refreshPalette();
    void endRecall();
    void selectedPaneChanged();
    QCoro::Task<> sendText(QString text, QString paneId);
    QCoro::Task<> sendKey(QString keyName);
    QCoro::Task<> retry();
    QCoro::Task<> sendWithImages(QString text, QString paneId);
    QCoro::Task<> stageAndAppend(QList<QUrl> files, QList<QImage> images);
    QCoro::Task<> loadPickedImages(QList<QUrl> files);
    void attachTo(ComposerTarget *target);

    QPointer<ComposerTarget> m_target;
    QString m_draft;
    SlashCommandPaletteModel m_palette;
    int m_paletteSelection = 0;
    bool m_paletteDismissed = false;
    ComposerHistoryRecall m_recall;
    QString m_paneOfRecall;
    QPointer<ImageAttachmentController> m_images;
    // The field's entry among the viewer's inputs for staged paths.
    const QUuid m_attachmentToken = QUuid::createUuid();
};
