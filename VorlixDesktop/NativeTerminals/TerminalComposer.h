#pragma once

#include "ComposerHistoryRecall.h"
#include "SlashCommandPaletteModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ComposerTarget;

// The composer bar's state and rules: the draft, recall of sent messages, the
// slash-command palette with its highlight, and what Return, the arrow keys,
// Ctrl+U, Ctrl+D and pasting do. Sends go through the pane viewer behind
// `target`; the bar only keeps its draft. Main thread.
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
public:
    explicit TerminalComposer(QObject *parent = nullptr);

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
    // Ctrl+Shift+V: the clipboard's text, as pasteText(). Files and images
    // are the attachment routes' business.
    Q_INVOKABLE void pasteFromClipboard();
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

private:
    void writeDraft(const QString &draft, bool fromHistory);
    void refreshPalette();
    void endRecall();
    void selectedPaneChanged();
    QCoro::Task<> sendText(QString text, QString paneId);
    QCoro::Task<> sendKey(QString keyName);
    QCoro::Task<> retry();

    QPointer<ComposerTarget> m_target;
    QString m_draft;
    SlashCommandPaletteModel m_palette;
    int m_paletteSelection = 0;
    bool m_paletteDismissed = false;
    ComposerHistoryRecall m_recall;
    QString m_paneOfRecall;
};
