#pragma once

#include "TranscriptPauseBuffer.h"
#include "TranscriptRenderedLine.h"

#include <TerminalViewerCore/LineDiffer.h>

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>


class QTextDocument;
class SerialWorkQueue;
class UrlOpener;

// The transcript canvas's text: one pane's captured lines, ANSI-coloured, in
// the document of a read-only text view. The pane model hands it changes
// (appended lines with the number dropped from the head, or the whole
// transcript); lines are converted on a render queue of their own and put
// into the document on the main thread in the order they came. While the user
// reads older output the canvas is paused: changes are held back (at most the
// model's 500 lines) and counted, and resuming applies what the model holds
// then; nothing ends a pause but the user (scrolling back down, jumping to
// live) and a pane switch, so a re-render for a new font or appearance, or a
// replace landing as the user scrolls up, never puts held-back lines out of
// order. Broken bookkeeping is reported to the canvas-invariant log.
//
// The view binds `document` to its text view, reports scrolling through
// viewportChanged() and scrolls when asked. Main thread.
class TranscriptCanvas : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QFont font READ font NOTIFY fontSizeChanged)
    // Dark colours: the appearance is dark, or a wallpaper shows through.
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY darkChanged)
    Q_PROPERTY(QColor foregroundColor READ foregroundColor NOTIFY darkChanged)
    Q_PROPERTY(bool pinnedToBottom READ pinnedToBottom NOTIFY pinnedToBottomChanged)
    Q_PROPERTY(int pausedNewLineCount READ pausedNewLineCount NOTIFY pausedNewLineCountChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY rendered)
public:
    explicit TranscriptCanvas(QObject *parent = nullptr);
    ~TranscriptCanvas() override;

    QQuickTextDocument *document() const { return m_quickDocument; }
    void setDocument(QQuickTextDocument *document);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    QFont font() const;
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    QColor backgroundColor() const;
    QColor foregroundColor() const;
    bool pinnedToBottom() const { return m_pinned; }
    int pausedNewLineCount() const { return int(m_paused.newLineCount()); }
    int lineCount() const { return int(m_rawLines.size()); }
    const QStringList &rawLines() const { return m_rawLines; }
    const QList<qsizetype> &lineLengths() const { return m_lineLengths; }
    bool findWasRequested() const { return m_findWasRequested; }
    // The document's length, as the line lengths count it.
    qsizetype storageLength() const;

    // A change of the pane model's transcript.
    void apply(const LineDiffer::Change &change);
    Q_INVOKABLE void appendLines(const QStringList &lines, int trimmedFromHead);
    Q_INVOKABLE void replaceLines(const QStringList &lines);

    // The actions of the viewer: find, copy and select all go to the view.
    Q_INVOKABLE void find();
    Q_INVOKABLE void copySelection() { Q_EMIT copyRequested(); }
    Q_INVOKABLE void selectAll() { Q_EMIT selectAllRequested(); }
    // Follows the output again and shows what arrived meanwhile.
    Q_INVOKABLE void jumpToLive();
    // Another pane: what was held back for the old one goes.
    Q_INVOKABLE void paneSwitched();

    // The view scrolled (or resized): unpins past the threshold, resumes at the bottom.
    Q_INVOKABLE void viewportChanged(double contentHeight, double contentY, double viewHeight);
    // The next match of `query` (case-insensitive) from `from`, or -1.
    Q_INVOKABLE int findNext(const QString &query, int from, bool backward) const;
    // Copies a finished mouse selection when copy-on-select is on (the default).
    Q_INVOKABLE bool copyOnSelect(const QString &selectedText) const;
    // Where clicked links open; none: links open nothing.
    void setLinkOpener(UrlOpener *opener) { m_linkOpener = opener; }
    // A link the user clicked: a web address (http, https) opens in the
    // browser; any other address does nothing. True when it was opened.
    Q_INVOKABLE bool openLink(const QString &href) const;

Q_SIGNALS:
    void documentChanged();
    void fontSizeChanged();
    void darkChanged();
    void pinnedToBottomChanged(bool pinned);
    void pausedNewLineCountChanged(int count);
    // The canvas has a new text view: the model should resend its transcript.
    void resyncRequested();
    void scrollToBottomRequested();
    void findRequested();
    void copyRequested();
    void selectAllRequested();
    // A converted change reached the document.
    void rendered();

private:
    struct Job {
        LineDiffer::Change::Kind kind;
        qsizetype trimmedFromHead = 0;
        QStringList lines;
    };
    void queueRender(Job job);
    void applyRendered(const Job &job, const QList<TranscriptRenderedLine> &rendered);
    void insertLines(QTextDocument *doc, const QList<TranscriptRenderedLine> &rendered);
    void applyTrimLength(QTextDocument *doc, qsizetype length, qsizetype lines);
    void checkLengthInvariant(const QString &context);
    void setPinned(bool pinned);
    void resetPausedCount();
    void resume();
    void rerenderAll();
    QTextDocument *textDocument() const;

    QPointer<QQuickTextDocument> m_quickDocument;
    double m_fontSize = 13.0;
    bool m_dark = false;
    bool m_pinned = true;
    bool m_findWasRequested = false;
    QStringList m_rawLines;
    QList<qsizetype> m_lineLengths;
    QList<bool> m_ruleLines;
    TranscriptPauseBuffer m_paused;
    // The lines shown once every queued render has reached the document.
    QStringList m_expectedLines;
    std::unique_ptr<SerialWorkQueue> m_renderQueue;
    UrlOpener *m_linkOpener = nullptr;
};
