/*
 * Keeps a text document in step with a stream of appended and replaced lines. While the view is
 * pinned to the bottom, a change is queued, converted to styled lines on the serial queue and
 * posted back, where the document is edited; while it is unpinned, changes collect in the pause
 * buffer until the view resumes. The raw lines, line lengths and rule flags describe what the
 * document holds now, and the expected lines what it will hold once the queued renders have
 * landed. Both rely on renders landing in the order they were queued.
 */
#include "TranscriptCanvas.h"

#include "AnsiCanvasFont.h"
#include "TerminalCanvasColors.h"
#include "TranscriptCanvasRules.h"

#include <Foundation/CanvasInvariantBreadcrumb.h>
#include <Foundation/SerialWorkQueue.h>
#include <Platform/UrlOpener.h>
#include <WireCore/ThreadHandOff.h>

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {
constexpr char copyOnSelectKey[] = "mossyLantern.macCopyOnSelect";

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

TranscriptCanvas::TranscriptCanvas(QObject *parent)
    : QObject(parent)
    , m_renderQueue(std::make_unique<SerialWorkQueue>(QStringLiteral("com.quindarvel.vorlix-status.canvas-render")))
{
}

TranscriptCanvas::~TranscriptCanvas()
{
    // Lets queued conversions finish before this object goes; their results
    // are posted to it and dropped with it.
    m_renderQueue.reset();
}

void TranscriptCanvas::setDocument(QQuickTextDocument *document)
{
    if (m_quickDocument == document)
        return;
    // The new document starts empty, so all the line records are emptied with it; the resync
    // request at the end asks for the lines again.
    m_quickDocument = document;
    m_rawLines.clear();
    m_lineLengths.clear();
    m_ruleLines.clear();
    m_expectedLines.clear();
    if (QTextDocument *doc = textDocument()) {
        // An undo history would go on holding the lines that are appended and later trimmed away.
        doc->setUndoRedoEnabled(false);
        doc->clear();
    }
    Q_EMIT documentChanged();
    if (document)
        Q_EMIT resyncRequested();
}

QTextDocument *TranscriptCanvas::textDocument() const
{
    return m_quickDocument ? m_quickDocument->textDocument() : nullptr;
}

void TranscriptCanvas::setFontSize(double size)
{
    // Each accepted change renders every line again, so a difference of up to 0.01 is ignored:
    // going from 12 to 12.005 does nothing.
    if (std::abs(size - m_fontSize) <= 0.01)
        return;
    m_fontSize = size;
    Q_EMIT fontSizeChanged();
    rerenderAll();
}

QFont TranscriptCanvas::font() const
{
    return AnsiCanvasFont::canvasFont(m_fontSize);
}

void TranscriptCanvas::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
    rerenderAll();
}

QColor TranscriptCanvas::backgroundColor() const
{
    return TerminalCanvasColors::resolve(TerminalCanvasColors::terminalBackground, m_dark);
}

QColor TranscriptCanvas::foregroundColor() const
{
    return TerminalCanvasColors::resolve(TerminalCanvasColors::terminalForeground, m_dark);
}

// Font and colours are applied as lines are inserted into the document, so a new look needs all of
// them inserted again as a replace.
void TranscriptCanvas::rerenderAll()
{
    // The lines as they will be once the renders under way have landed: a
    // re-render queued behind them drops none of theirs.
    if (!m_expectedLines.isEmpty())
        queueRender({LineDiffer::Change::Kind::Replace, 0, m_expectedLines});
}

qsizetype TranscriptCanvas::storageLength() const
{
    QTextDocument *doc = textDocument();
    // characterCount includes the document's closing separator: an empty document counts 1 and
    // gives 0, and one holding the line "ab" counts 4 and gives 3, its two characters and its line
    // end.
    return doc ? std::max<qsizetype>(doc->characterCount() - 1, 0) : 0;
}

void TranscriptCanvas::apply(const LineDiffer::Change &change)
{
    switch (change.kind) {
    case LineDiffer::Change::Kind::Append:
        if (m_pinned) {
            queueRender({LineDiffer::Change::Kind::Append, change.trimmedFromHead, change.lines});
        } else {
            // The size passed is that of the expected lines, not of the lines shown now, because
            // renders queued before the pause will still land.
            m_paused.append(change.lines, change.trimmedFromHead, m_expectedLines.size());
            Q_EMIT pausedNewLineCountChanged(pausedNewLineCount());
        }
        break;
    case LineDiffer::Change::Kind::Replace:
        if (m_pinned) {
            queueRender({LineDiffer::Change::Kind::Replace, 0, change.lines});
        } else {
            m_paused.replace(change.lines);
            Q_EMIT pausedNewLineCountChanged(pausedNewLineCount());
        }
        break;
    case LineDiffer::Change::Kind::None:
        break;
    }
}

void TranscriptCanvas::appendLines(const QStringList &lines, int trimmedFromHead)
{
    apply(LineDiffer::Change::append(lines, trimmedFromHead));
}

void TranscriptCanvas::replaceLines(const QStringList &lines)
{
    apply(LineDiffer::Change::replace(lines));
}

// Records the outcome in the expected lines at once, before the conversion has run, so that later
// calls build on it. With 100 lines expected, an append of 5 that trims 3 leaves 102. The trim is
// capped at the lines there are.
void TranscriptCanvas::queueRender(Job job)
{
    if (job.kind == LineDiffer::Change::Kind::Replace) {
        m_expectedLines = job.lines;
    } else {
        m_expectedLines.remove(0, std::min(job.trimmedFromHead, m_expectedLines.size()));
        m_expectedLines += job.lines;
    }
    // The conversion works on the job's own copy of the lines; the document and the line records
    // are touched only in the function posted back to this object. The lambda is mutable so that
    // the job can be moved on into that function.
    m_renderQueue->post([this, job = std::move(job)]() mutable {
        QList<TranscriptRenderedLine> rendered = TranscriptRenderedLine::render(job.lines);
        ThreadHandOff::post(this, [this, job = std::move(job), rendered = std::move(rendered)] {
            applyRendered(job, rendered);
        });
    });
}

void TranscriptCanvas::applyRendered(const Job &job, const QList<TranscriptRenderedLine> &converted)
{
    QTextDocument *doc = textDocument();
    // Without a document the result is dropped; setting a new one requests a resync.
    if (!doc)
        return;
    if (job.kind == LineDiffer::Change::Kind::Replace) {
        doc->clear();
        m_rawLines.clear();
        m_lineLengths.clear();
        m_ruleLines.clear();
        // This also refills the line lengths and rule flags, which is why they are emptied first;
        // the raw lines are set separately.
        insertLines(doc, converted);
        m_rawLines = job.lines;
        // A replace leaves the pause alone: when it lands as the user reads
        // older output (or it is a re-render for a new look), what was held
        // back still follows it on resuming.
        if (m_pinned)
            Q_EMIT scrollToBottomRequested();
        checkLengthInvariant(QStringLiteral("renderReplace"));
    } else {
        // The model's head trim counts the lines shown before this append.
        const std::optional<TranscriptCanvasRules::TrimPlan> plan =
            TranscriptCanvasRules::planTrim(job.trimmedFromHead, m_lineLengths, storageLength());
        QTextCursor editing(doc);
        // One edit block makes the insertion and the trim a single change to the layout. Inserting
        // at the end leaves the planned range at the head valid, and the raw lines are extended
        // before the trim so that all three lists drop the same lines from their front.
        editing.beginEditBlock();
        insertLines(doc, converted);
        m_rawLines += job.lines;
        if (plan)
            applyTrimLength(doc, plan->length, plan->lines);
        editing.endEditBlock();
        checkLengthInvariant(QStringLiteral("renderAppend"));
        if (m_pinned)
            Q_EMIT scrollToBottomRequested();
    }
    Q_EMIT rendered();
}

void TranscriptCanvas::insertLines(QTextDocument *doc, const QList<TranscriptRenderedLine> &rendered)
{
    const QFont base = font();
    QFont boldFont = base;
    boldFont.setWeight(QFont::Bold);
    QTextCharFormat lineFeed;
    lineFeed.setFont(base);
    lineFeed.setForeground(TerminalCanvasColors::resolve(TerminalCanvasColors::terminalForeground, m_dark));

    // The document ends in an empty block. Each line fills that block and then opens the next one,
    // so a line of n characters takes up n + 1.
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    for (const TranscriptRenderedLine &line : rendered) {
        QTextBlockFormat block;
        block.setNonBreakableLines(line.rule);
        cursor.setBlockFormat(block);
        const int lineStart = cursor.position();
        for (const AnsiRun &run : line.styled.runs) {
            QTextCharFormat format;
            format.setFont(run.bold ? boldFont : base);
            format.setForeground(TerminalCanvasColors::resolve(run.foreground, m_dark));
            cursor.insertText(line.styled.text.mid(run.start, run.length), format);
        }
        for (const AnsiLink &link : line.styled.links) {
            // A second cursor marks the link, leaving the inserting one at the end. For a line
            // starting at 100, a link at 4 with length 10 selects 104 to 114. Merging keeps the
            // font weight already set by the run.
            QTextCursor linkCursor(doc);
            linkCursor.setPosition(lineStart + int(link.start));
            linkCursor.setPosition(lineStart + int(link.start + link.length), QTextCursor::KeepAnchor);
            QTextCharFormat linkFormat;
            linkFormat.setAnchor(true);
            linkFormat.setAnchorHref(link.url.toString(QUrl::FullyEncoded));
            linkFormat.setFontUnderline(true);
            linkFormat.setForeground(TerminalCanvasColors::resolve(TerminalCanvasColors::terminalLink, m_dark));
            linkCursor.mergeCharFormat(linkFormat);
        }
        // The new block gets the base font and colour, so an empty line does not fall back to the
        // document's defaults.
        cursor.insertBlock(QTextBlockFormat(), lineFeed);
        // This counts the whole text, so the runs must cover it without gaps or overlaps;
        // otherwise the sum of lengths drifts from the document and the invariant check logs it.
        m_lineLengths.append(line.styled.text.size() + 1);
        m_ruleLines.append(line.rule);
    }
}

void TranscriptCanvas::applyTrimLength(QTextDocument *doc, qsizetype length, qsizetype lines)
{
    const qsizetype storage = storageLength();
    // A range reaching past the text is cut to fit and logged, and the trim then goes on with what
    // is left of it.
    const TranscriptCanvasRules::ClampedRange range = TranscriptCanvasRules::clampRange(0, length, storage);
    if (range.changed) {
        CanvasInvariantBreadcrumb::log(
            QStringLiteral("RANGE-CLAMPED"),
            {{QStringLiteral("context"), QStringLiteral("applyTrim")},
             {QStringLiteral("requestedLocation"), QStringLiteral("0")},
             {QStringLiteral("requestedLength"), QString::number(length)},
             {QStringLiteral("clampedLocation"), QString::number(range.location)},
             {QStringLiteral("clampedLength"), QString::number(range.length)},
             {QStringLiteral("storageLength"), QString::number(storage)},
             {QStringLiteral("findWasRequested"), boolText(m_findWasRequested)}});
    }
    // Nothing to delete: the lists stay as they are too, still matching the text.
    if (range.length < 1)
        return;
    QTextCursor cursor(doc);
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.location + range.length), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // The three lists must lose the same number of lines from the front. Each removal is capped at
    // the list's size, as removing more than a list holds is not allowed.
    const qsizetype dropped = std::min(lines, m_lineLengths.size());
    m_lineLengths.remove(0, dropped);
    m_ruleLines.remove(0, std::min(dropped, m_ruleLines.size()));
    m_rawLines.remove(0, std::min(dropped, m_rawLines.size()));
    // The first line left keeps its own wrapping, not the deleted one's.
    QTextCursor first(doc);
    QTextBlockFormat block;
    block.setNonBreakableLines(!m_ruleLines.isEmpty() && m_ruleLines.first());
    first.setBlockFormat(block);
    checkLengthInvariant(QStringLiteral("applyTrim"));
}

// The line lengths must add up to the stored text, since trims turn line counts into character
// ranges through them. A mismatch is only logged, with the step that noticed it; nothing is
// repaired here.
void TranscriptCanvas::checkLengthInvariant(const QString &context)
{
    qsizetype sum = 0;
    for (const qsizetype length : std::as_const(m_lineLengths))
        sum += length;
    const qsizetype storage = storageLength();
    if (sum == storage)
        return;
    CanvasInvariantBreadcrumb::log(QStringLiteral("INVARIANT-BROKEN"),
                                   {{QStringLiteral("context"), context},
                                    {QStringLiteral("lineLengthsSum"), QString::number(sum)},
                                    {QStringLiteral("storageLength"), QString::number(storage)},
                                    {QStringLiteral("findWasRequested"), boolText(m_findWasRequested)}});
}

void TranscriptCanvas::setPinned(bool pinned)
{
    if (m_pinned == pinned)
        return;
    m_pinned = pinned;
    Q_EMIT pinnedToBottomChanged(pinned);
}

void TranscriptCanvas::resetPausedCount()
{
    if (m_paused.newLineCount() == 0)
        return;
    m_paused.resetNewLineCount();
    Q_EMIT pausedNewLineCountChanged(0);
}

// Pinning comes first, because a landing render scrolls to the bottom only while pinned. Whatever
// was held back is then queued as one job. With nothing to render, no landing would cause the
// scroll, so it is requested directly.
void TranscriptCanvas::resume()
{
    setPinned(true);
    resetPausedCount();
    const TranscriptPauseBuffer::Resume pending = m_paused.takeForResume();
    switch (pending.kind) {
    case TranscriptPauseBuffer::Resume::Kind::Replace:
        queueRender({LineDiffer::Change::Kind::Replace, 0, pending.lines});
        break;
    case TranscriptPauseBuffer::Resume::Kind::Append:
        queueRender({LineDiffer::Change::Kind::Append, pending.trimmedFromHead, pending.lines});
        break;
    case TranscriptPauseBuffer::Resume::Kind::ScrollOnly:
        Q_EMIT scrollToBottomRequested();
        break;
    }
}

void TranscriptCanvas::find()
{
    // The flag goes into the breadcrumbs, telling whether a search was asked for since the last
    // pane switch.
    m_findWasRequested = true;
    Q_EMIT findRequested();
}

void TranscriptCanvas::jumpToLive()
{
    resume();
}

// Held-back lines belong to the pane being left, so they are discarded instead of being queued as
// resuming would do.
void TranscriptCanvas::paneSwitched()
{
    m_findWasRequested = false;
    m_paused.clear();
    setPinned(true);
    resetPausedCount();
}

void TranscriptCanvas::viewportChanged(double contentHeight, double contentY, double viewHeight)
{
    const bool atBottom = TranscriptCanvasRules::isAtBottom(contentHeight, contentY, viewHeight, m_fontSize);
    // Only crossing the bottom edge matters: scrolling within older output, or growth while at the
    // bottom, changes nothing. Leaving the bottom starts the pause and reaching it again resumes.
    if (atBottom == m_pinned)
        return;
    if (!atBottom)
        setPinned(false);
    else
        resume();
}

// Returns the position where the match starts, or -1 for no match, an empty query or no document.
// Case is ignored, as no case flag is passed. With the only match at 10, a forward search from 50
// finds nothing, starts over at 0 and returns 10; a backward one starts over from the end.
int TranscriptCanvas::findNext(const QString &query, int from, bool backward) const
{
    QTextDocument *doc = textDocument();
    if (!doc || query.isEmpty())
        return -1;
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor found = doc->find(query, from, flags);
    if (found.isNull()) {
        // Wrap around once.
        found = doc->find(query, backward ? doc->characterCount() : 0, flags);
    }
    return found.isNull() ? -1 : found.selectionStart();
}

bool TranscriptCanvas::copyOnSelect(const QString &selectedText) const
{
    // Copying is on unless the setting turns it off. Trimming serves only to refuse a blank
    // selection, which would replace the clipboard with nothing useful; the copied text keeps its
    // outer spaces.
    const bool enabled = DesktopIsolation::defaults().value(QLatin1String(copyOnSelectKey), true).toBool();
    if (!enabled || selectedText.trimmed().isEmpty())
        return false;
    // The view's selected text ends lines with paragraph separators.
    QString text = selectedText;
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QGuiApplication::clipboard()->setText(text);
    return true;
}

// Only http and https links that name a host reach the opener, so "file:" and "mailto:" links
// return false, as does any link while no opener is set. Otherwise the opener's own result is
// returned.
bool TranscriptCanvas::openLink(const QString &href) const
{
    const QUrl url(href, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!m_linkOpener || !url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return m_linkOpener->open(url);
}
