/*
 * Turns keys, input-method commits and pastes into bytes for the pane's transport, and copies the
 * page's selection to the clipboard. A key runs through the encoder, the duplicate filter and the
 * repeat throttle, then the composition fence; a commit runs through the duplicate filter and then
 * opens the fence again. Pastes skip all three gates and go straight to send(), where the fence's
 * output also ends. Page signals drive the composition state and terminal modes, so connectPage()
 * must run before these can change. Image upload and explicit copy are coroutines that can outlast
 * the object and check for that after waiting.
 */
#include "TerminalInputPath.h"

#include "MacCopyOnSelect.h"
#include "MacImageCompressor.h"
#include "MacRealTerminalWebViewCoordinator.h"
#include "PastedImageFolder.h"
#include "RealTerminalLog.h"
#include "TerminalPageBridge.h"
#include "TerminalPageCall.h"
#include "TerminalPageHost.h"

#include <ControlPlaneCore/ImageSending.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <LiveTerminalCore/TerminalTransportClient.h>
#include <Platform/InputMethodSource.h>
#include <TerminalInputCore/MacRawTerminalKeyEncoder.h>
#include <TerminalInputCore/TerminalDiagnosticText.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStyleHints>

#include <chrono>

namespace {

namespace Text = TerminalDiagnosticText;

// These names serve twice: as the source in trace records and, for keys and commits, as the sender
// given to the duplicate filter. That is how a suppression line can tell in prevSender which road
// the earlier input took.
const QString kRawEncoder = QStringLiteral("rawEncoder");
const QString kDomComposition = QStringLiteral("domComposition");
const QString kPaste = QStringLiteral("paste");

// A monotonic clock: a change of the system's wall time cannot make the gap between two inputs
// negative or huge.
double steadyNowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

QString keyFields(const TerminalKeyPress &press)
{
    return QStringLiteral("key=") + Text::keyLabel(press) + QStringLiteral(" mods=") + Text::modifiers(press);
}

TerminalInputPath::Target targetOf(MacRealTerminalWebViewCoordinator *coordinator)
{
    // The callbacks hold a guarded pointer, so they may be called after the coordinator is gone.
    // They then answer detached, generation 0 and no transport, and the reclaim does nothing.
    QPointer<MacRealTerminalWebViewCoordinator> c(coordinator);
    TerminalInputPath::Target target;
    target.attached = [c] { return c && c->attached() && !c->isTornDown(); };
    target.attachGeneration = [c] { return c ? c->attachGeneration() : 0; };
    target.transport = [c]() -> TerminalTransportClient * { return c ? c->transport() : nullptr; };
    target.holdMirrorAfterDisplacement = [c] { return c && c->holdMirrorAfterDisplacement(); };
    target.typedInputReclaim = [c] {
        if (c)
            c->typedInputReclaim();
    };
    return target;
}

} // namespace

// A null coordinator is allowed: the target built from it reports detached, so keys and commits
// are dropped, and the signal connections below are skipped.
TerminalInputPath::TerminalInputPath(MacRealTerminalWebViewCoordinator *coordinator, Options options, QObject *parent)
    : TerminalInputPath(targetOf(coordinator), std::move(options), parent)
{
    if (!coordinator)
        return;
    connect(coordinator, &MacRealTerminalWebViewCoordinator::inputStateReset, this, &TerminalInputPath::resetInputState);
    connect(coordinator, &MacRealTerminalWebViewCoordinator::traceEvent, this,
            [this](const QString &kind, qint64 generation, const QString &extra, bool force) {
                m_recorder.record(kind, generation, extra, force);
            });
}

// The initialisers read m_options, not the parameter, which has been moved from. They depend on
// the declaration order in the class: options before diagnostics, and diagnostics before the
// recorder, whose callbacks copy that shared pointer. Reordering those members would hand the
// recorder an unset pointer.
TerminalInputPath::TerminalInputPath(Target target, Options options, QObject *parent)
    : QObject(parent), m_target(std::move(target)), m_options(std::move(options)),
      m_diagnostics(m_options.diagnostics ? m_options.diagnostics : TerminalInputDiagnostics::standard()),
      m_recorder(
          m_options.pageId, m_options.paneId, [d = m_diagnostics] { return d->traceArmed(); },
          [d = m_diagnostics](const QString &line) {
              // Forced records too: nothing reaches the trace file while tracing is off.
              if (d->traceArmed())
                  d->trace(line);
          }),
      m_fence([this](const QByteArray &bytes) { send(bytes); },
              [this](const QByteArray &bytes, const CompositionOrderingFence::Token &token) {
                  traceInputSend(bytes, token);
              }),
      m_duplicateFilter(m_options.systemRepeatIntervalMs), m_repeatThrottle(m_options.storedRepeatIntervalMs)
{
    // The defaults are filled in before any input arrives, so sendCommittedText() can call nowMs
    // without testing it.
    if (!m_options.nowMs)
        m_options.nowMs = steadyNowMs;
    if (!m_options.encodeRemoteImage)
        m_options.encodeRemoteImage = [](const QImage &image) { return MacImageCompressor::encode(image); };
    m_recorder.record(QStringLiteral("NATIVE_TRACE_STATE"), generation(),
                      QStringLiteral("armed=") + TerminalDiagnosticText::flag(m_recorder.isArmed())
                          + QStringLiteral(" reason=coordinator-create"),
                      true);
}

TerminalInputPath::~TerminalInputPath() = default;

TerminalInputPath::Options TerminalInputPath::standardOptions(const UserDefaults *defaults)
{
    Options options;
    // The rate is in repeats per second and the filter wants milliseconds: a rate of 25 gives 1000
    // / 25 = 40 ms. A rate of zero would divide by zero, so it leaves the default of 33 ms in
    // place.
    if (const QStyleHints *hints = QGuiApplication::styleHints(); hints && hints->keyboardAutoRepeatRate() > 0)
        options.systemRepeatIntervalMs = 1000.0 / hints->keyboardAutoRepeatRate();
    // An absent key leaves the optional empty, which is different from a stored 0: the throttle is
    // then built without an interval.
    if (defaults && defaults->contains(QLatin1String(repeatIntervalKey)))
        options.storedRepeatIntervalMs = defaults->value(QLatin1String(repeatIntervalKey)).toDouble();
    options.defaults = defaults;
    return options;
}

qint64 TerminalInputPath::generation() const
{
    return m_target.attachGeneration ? m_target.attachGeneration() : 0;
}

// The transport is looked up on each call, not kept, so bytes released late go to whatever is
// connected at that moment. Without one the bytes are dropped, not queued, and the typed listener
// hears nothing, so it is told just of input that was handed over.
bool TerminalInputPath::send(const QByteArray &bytes)
{
    TerminalTransportClient *transport = m_target.transport ? m_target.transport() : nullptr;
    if (!transport)
        return false;
    transport->sendInput(bytes);
    if (m_options.typed)
        m_options.typed(m_options.paneId, bytes);
    return true;
}

QClipboard *TerminalInputPath::clipboard() const
{
    return m_options.clipboard ? m_options.clipboard : QGuiApplication::clipboard();
}

const QMimeData *TerminalInputPath::clipboardData(QClipboard::Mode mode) const
{
    // The returned data stays owned by the clipboard or the hook and may go away when the
    // clipboard changes. Use it before returning to the event loop; the remote image paste takes a
    // decoded image for this reason, not this pointer.
    if (m_options.clipboardData)
        return m_options.clipboardData(mode);
    QClipboard *board = clipboard();
    return board ? board->mimeData(mode) : nullptr;
}

bool TerminalInputPath::hasTransport() const
{
    return m_target.transport && m_target.transport();
}

// ---- page ------------------------------------------------------------------------

void TerminalInputPath::connectPage(TerminalPageHost *host)
{
    // Call once per page: these connections are not unique, so a second call with the same host
    // would run each slot twice per signal. A null host just clears the page, after which page
    // calls are skipped.
    m_host = host;
    if (!host)
        return;
    TerminalPageBridge *bridge = host->bridge();
    connect(bridge, &TerminalPageBridge::imeCommitted, this, &TerminalInputPath::sendCommittedText);
    connect(bridge, &TerminalPageBridge::compositionStarted, this, &TerminalInputPath::beginComposition);
    connect(bridge, &TerminalPageBridge::compositionEnded, this, &TerminalInputPath::compositionEndObserved);
    connect(bridge, &TerminalPageBridge::cursorKeyModeChanged, this, &TerminalInputPath::setApplicationCursorKeys);
    connect(bridge, &TerminalPageBridge::bracketedPasteModeChanged, this, &TerminalInputPath::setBracketedPasteMode);
    connect(bridge, &TerminalPageBridge::copySelection, this, &TerminalInputPath::copyOnSelect);
    connect(bridge, &TerminalPageBridge::copySelectionInvalid, this,
            [this] { m_diagnostics->fence(QStringLiteral("COPY-NATIVE received=1 payload=invalid")); });
    // The page's own diagnostic lines: only behind the same switches, on one line.
    connect(bridge, &TerminalPageBridge::imeDiag, this, [this](QString line) {
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        m_diagnostics->fence(line.left(1000));
    });
    connect(bridge, &TerminalPageBridge::applyTap, this, [this](QString line) {
        if (!m_diagnostics->traceArmed())
            return;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        m_diagnostics->trace(line.left(1000));
    });
    // A page that has just loaded knows nothing of an earlier notice, so the last value is sent
    // again. Example: armed is announced as true before the page is alive; the value is stored and
    // the signal emitted, but no call is made. On pageReady the same value is announced, changed
    // is false, and just the page call happens. If nothing was announced yet, nothing is sent.
    connect(host, &TerminalPageHost::pageReady, this, [this] {
        if (m_imeArmed)
            announceImeArmed(*m_imeArmed);
    });
}

void TerminalInputPath::announceImeArmed(bool armed)
{
    // The stored value is optional, so the first announcement counts as a change even when it is
    // false, although imeArmed() already read false before it.
    const bool changed = m_imeArmed != armed;
    m_imeArmed = armed;
    // Disarming ends the composition as compositionInFlight() reports it. The fence has its own
    // state and is not touched here.
    if (!armed)
        m_domCompositionOpen = false;
    if (m_host && m_host->isPageAlive())
        m_host->runImmediately(TerminalPageCall::setImeArmed(armed));
    if (changed)
        Q_EMIT imeArmedChanged();
}

// ---- tracing -----------------------------------------------------------------------

void TerminalInputPath::traceIngress(const CompositionOrderingFence::Token &token, const QString &source, bool isRepeat,
                                     const QString &keyClass, bool consultFence)
{
    // Without a token there is no sequence number to tie the records of one input together, so
    // nothing is recorded. The drop and send traces follow the same rule.
    if (!token)
        return;
    m_recorder.record(QStringLiteral("INPUT_INGRESS"), generation(),
                      QStringLiteral("inputSeq=") + QString::number(token->sequence) + QStringLiteral(" source=")
                          + source + QStringLiteral(" attached=") + TerminalDiagnosticText::flag(attached()) + QStringLiteral(" fenceOpen=")
                          + TerminalDiagnosticText::flag(consultFence && m_fence.isInFlight()) + QStringLiteral(" heldCount=")
                          + QString::number(consultFence ? m_fence.heldCount() : 0) + QStringLiteral(" isRepeat=")
                          + TerminalDiagnosticText::flag(isRepeat) + QStringLiteral(" keyClass=") + MacTerminalTraceRecorder::sanitized(keyClass));
}

void TerminalInputPath::traceDrop(const CompositionOrderingFence::Token &token, const std::optional<QByteArray> &bytes,
                                  const QString &reason, const QString &source)
{
    if (!token)
        return;
    // With bytes the recorder builds the fields from the token and the bytes; the source argument
    // is used just for drops that happen before there are bytes, which are written as length 0
    // without a hash.
    const QString fields = bytes ? m_recorder.inputFields(*token, bytes)
                                 : QStringLiteral("inputSeq=") + QString::number(token->sequence)
                                       + QStringLiteral(" source=") + source + QStringLiteral(" len=0 hash=n/a");
    m_recorder.record(QStringLiteral("INPUT_DROP"), generation(), fields + QStringLiteral(" reason=") + reason);
}

void TerminalInputPath::traceInputSend(const QByteArray &bytes, const CompositionOrderingFence::Token &token)
{
    if (!token)
        return;
    m_recorder.noteSent(*token);
    // The record is made whether or not a transport exists, so this field tells input that was
    // handed over from input that send() had to drop.
    const bool clientPresent = m_target.transport && m_target.transport();
    m_recorder.record(QStringLiteral("INPUT_SEND"), generation(),
                      m_recorder.inputFields(*token, bytes) + QStringLiteral(" clientPresent=") + TerminalDiagnosticText::flag(clientPresent));
    // The page receives the sequence number and the source, not the bytes, so its own trace lines
    // can be matched to this input.
    if (m_host && m_host->isPageAlive())
        m_host->queue().file(TerminalPageCall::traceNativeInput(token->sequence, token->source));
}

// ---- keys ----------------------------------------------------------------------------

std::optional<QByteArray> TerminalInputPath::handleKeyDown(const TerminalKeyPress &press)
{
    const auto token = m_recorder.issueToken(kRawEncoder);
    // Qt::Key_Return alone counts as enter; the keypad's Qt::Key_Enter is a different code and
    // takes its class from its label.
    const QString keyClass = press.key == Qt::Key_Return
        ? QStringLiteral("enter")
        : (Text::keyLabel(press) == QLatin1String("printable") ? QStringLiteral("printable") : QStringLiteral("special"));
    const bool isAttached = attached();
    traceIngress(token, kRawEncoder, press.autoRepeat, keyClass, true);

    // Command lines for the steps of a key are limited to presses with Control or Meta, so plain
    // typing does not fill the log even with diagnostics on.
    const bool verbose = m_diagnostics->enabled()
        && (press.has(Qt::ControlModifier) || press.has(Qt::MetaModifier));
    if (!isAttached) {
        traceDrop(token, std::nullopt, QStringLiteral("not-attached"), kRawEncoder);
        if (verbose)
            m_diagnostics->command(QStringLiteral("handleKeyDown NOT-ATTACHED — encoder NOT entered ") + keyFields(press));
        return std::nullopt;
    }
    if (verbose)
        m_diagnostics->command(QStringLiteral("handleKeyDown attached=true → ENTERING encoder ") + keyFields(press));
    // The cursor mode changes the bytes: by xterm's convention Up is ESC [ A normally and ESC O A
    // in application mode. An empty result means the key has no terminal meaning, and the gates
    // below never see it.
    const auto bytes = MacRawTerminalKeyEncoder::bytes(press, m_applicationCursorKeys);
    if (verbose)
        m_diagnostics->command(QStringLiteral("handleKeyDown encoder RETURNED ") + Text::redactedBytes(bytes)
                               + QStringLiteral(" clientPresent=") + TerminalDiagnosticText::flag(m_target.transport && m_target.transport())
                               + QLatin1Char(' ') + keyFields(press));
    if (!bytes) {
        traceDrop(token, std::nullopt, QStringLiteral("encoder-nil"), kRawEncoder);
        return std::nullopt;
    }

    // The key's own time: keys handled in one pass keep the gaps they were typed with.
    const double now = press.atMs;
    // Copied before admit(), which may replace the last press with this one; the log line must
    // describe the earlier press. A returned gap is measured from that press, so the copy has a
    // value whenever it is read.
    const auto previous = m_duplicateFilter.last();
    if (const auto gap = m_duplicateFilter.admit(*bytes, now, kRawEncoder, press.autoRepeat)) {
        traceDrop(token, bytes, QStringLiteral("duplicate-filter"), kRawEncoder);
        m_diagnostics->suppression(QStringLiteral("[dup-filter] SUPPRESSED rawEncoder %1 gap=%2ms prevSender=%3 prevWasRepeat=%4 thresholdMs=%5")
                                   .arg(keyFields(press), QString::number(*gap, 'f', 2), previous->sender,
                                        TerminalDiagnosticText::flag(previous->wasOSRepeat),
                                        QString::number(m_duplicateFilter.thresholdMs(), 'f', 1)));
        // The bytes are returned although nothing was sent: the key did belong to the terminal,
        // and an empty result would tell the caller that it did not.
        return bytes;
    }
    // Runs after the duplicate filter, so a press dropped as a duplicate does not touch the
    // throttle's timing.
    if (const auto gap = m_repeatThrottle.admit(press.autoRepeat, now)) {
        traceDrop(token, bytes, QStringLiteral("repeat-throttle"), kRawEncoder);
        m_diagnostics->suppression(QStringLiteral("[repeat-throttle] SUPPRESSED %1 gap=%2ms minIntervalMs=%3")
                                       .arg(keyFields(press), QString::number(*gap, 'f', 2),
                                            QString::number(m_repeatThrottle.minIntervalMs().value_or(0), 'f', 1)));
        return bytes;
    }
    if (m_fence.isInFlight())
        m_diagnostics->fence(QStringLiteral("HOLD ") + keyFields(press) + QStringLiteral(" heldCountBefore=")
                             + QString::number(m_fence.heldCount()));
    // Called for each accepted key, with or without an open composition. Nothing else here sends
    // the key: the fence decides when it goes and calls back into send(). Sending directly would
    // let a key overtake text still being composed.
    m_fence.hold(*bytes, token);
    if (m_target.holdMirrorAfterDisplacement && m_target.holdMirrorAfterDisplacement() && m_target.typedInputReclaim)
        m_target.typedInputReclaim();
    return bytes;
}

void TerminalInputPath::handleKeyUp()
{
    m_duplicateFilter.noteRelease();
}

// ---- composition ---------------------------------------------------------------------

void TerminalInputPath::beginComposition()
{
    // The counts below are logged before the fence changes, so they show what was already held
    // when the composition began.
    const QString source = m_options.inputMethods ? m_options.inputMethods->sourceId() : QStringLiteral("?");
    m_diagnostics->fence(QStringLiteral("BEGIN tisID=") + MacTerminalTraceRecorder::sanitized(source));
    m_recorder.record(QStringLiteral("INPUT_FENCE"), generation(),
                      QStringLiteral("phase=begin heldCount=") + QString::number(m_fence.heldCount()));
    m_domCompositionOpen = true;
    m_fence.begin();
}

void TerminalInputPath::compositionEndObserved()
{
    m_diagnostics->fence(QStringLiteral("END-OBSERVED isInFlight=") + TerminalDiagnosticText::flag(m_fence.isInFlight())
                         + QStringLiteral(" heldCount=") + QString::number(m_fence.heldCount()));
    m_recorder.record(QStringLiteral("INPUT_FENCE"), generation(),
                      QStringLiteral("phase=end-observed heldCount=") + QString::number(m_fence.heldCount()));
    m_domCompositionOpen = false;
    m_fence.compositionEndObserved();
}

// The order here matters: the text goes out first, then the fence is resolved. Example: Enter is
// pressed while "é" is being composed, so its byte is held; the commit sends C3 A9, and resolve()
// then lets the Enter follow. The other way round, the program would get the Enter before the
// text.
void TerminalInputPath::sendCommittedText(const QString &text)
{
    const qsizetype characters = Text::characterCount(text);
    m_diagnostics->fence(QStringLiteral("IMECOMMIT-RECEIVED len=") + QString::number(characters)
                         + QStringLiteral(" widthClass=") + Text::widthClass(text) + QStringLiteral(" fenceInFlight=")
                         + TerminalDiagnosticText::flag(m_fence.isInFlight()));
    m_domCompositionOpen = false;
    const auto token = m_recorder.issueToken(kDomComposition);
    traceIngress(token, kDomComposition, false, QStringLiteral("composition"), true);
    if (!attached()) {
        traceDrop(token, std::nullopt, QStringLiteral("not-attached"), kDomComposition);
        return;
    }
    // A commit carries no time of its own, so its arrival counts, while keys use press.atMs. Both
    // go into the same duplicate filter, so the two must share one time base or the gaps mean
    // nothing.
    const double now = m_options.nowMs();
    const QByteArray bytes = text.toUtf8();
    // An empty commit, such as a cancelled composition, is kept out of the filter so it cannot
    // become the press that the next input is compared with. It still reaches resolve() below.
    if (!bytes.isEmpty()) {
        const auto previous = m_duplicateFilter.last();
        if (const auto gap = m_duplicateFilter.admit(bytes, now, kDomComposition, false)) {
            traceDrop(token, bytes, QStringLiteral("duplicate-filter"), kDomComposition);
            m_diagnostics->suppression(QStringLiteral("[dup-filter] SUPPRESSED domComposition len=%1 gap=%2ms prevSender=%3 thresholdMs=%4")
                                       .arg(QString::number(characters), QString::number(*gap, 'f', 2), previous->sender,
                                            QString::number(m_duplicateFilter.thresholdMs(), 'f', 1)));
            // The composition is over even though its text was dropped; without this, keys held
            // behind it would go on waiting.
            m_fence.resolve();
            return;
        }
    }
    m_diagnostics->fence(QStringLiteral("COMMIT textLen=") + QString::number(characters) + QStringLiteral(" heldCount=")
                         + QString::number(m_fence.heldCount()) + QStringLiteral(" fenceInFlight=")
                         + TerminalDiagnosticText::flag(m_fence.isInFlight()));
    if (!bytes.isEmpty())
        m_fence.sendNow(bytes, token);
    else
        traceDrop(token, std::nullopt, QStringLiteral("empty-commit"), kDomComposition);
    m_fence.resolve();
}

// Runs when the coordinator signals a reset. Held keys are discarded, not sent, so they cannot
// land in a later attach. The cursor-key and bracketed-paste modes and the duplicate filter's last
// press are left as they are.
void TerminalInputPath::resetInputState()
{
    m_domCompositionOpen = false;
    m_fence.discardOnTeardown();
    m_recorder.clearLastSent();
}

// ---- paste ---------------------------------------------------------------------------

void TerminalInputPath::sendPasteText(const QString &text)
{
    // With the usual markers ESC [ 200 ~ and ESC [ 201 ~, six bytes each, a bracketed "ls" becomes
    // 14 bytes; with the mode off no markers are needed.
    const QByteArray bytes = MacRawTerminalKeyEncoder::wrapForBracketedPaste(text, m_bracketedPasteMode);
    const auto token = m_recorder.issueToken(kPaste);
    // Pastes do not consult the fence, so the trace reports it as closed with nothing held,
    // whatever its real state. They skip the duplicate filter too: the same text pasted twice in
    // quick succession goes out twice.
    traceIngress(token, kPaste, false, kPaste, false);
    traceInputSend(bytes, token);
    send(bytes);
}

bool TerminalInputPath::insertAttachmentPath(const QString &path)
{
    // The checks sit here because sendPasteText() returns nothing and tests neither attachment nor
    // transport; the caller needs to know whether the path was taken.
    const QString typed = MacRawTerminalKeyEncoder::pathAsTypedText(path);
    if (typed.isEmpty() || !attached() || !hasTransport())
        return false;
    sendPasteText(typed);
    return true;
}

bool TerminalInputPath::pasteFrom(QClipboard::Mode mode)
{
    // Tested before the clipboard is read, so the attachment hook does not take files while no
    // transport is there. performPaste() makes no such test itself.
    if (!hasTransport())
        return false;
    if (mode == QClipboard::Clipboard)
        return performPaste();
    // An image in the selection is used just by the hook; without a hook this road looks at text
    // alone. No data and empty text both count as not taken.
    const QMimeData *mime = clipboardData(mode);
    if (mime && m_options.onLocalPaste && m_options.onLocalPaste(mime))
        return true;
    const QString text = mime ? mime->text() : QString();
    if (text.isEmpty())
        return false;
    sendPasteText(text);
    return true;
}

bool TerminalInputPath::performPaste()
{
    const QMimeData *mime = clipboardData(QClipboard::Clipboard);
    if (!mime)
        return false;
    // Files and images take the attachment road; a file list is never typed
    // as the "file://" lines Qt offers for it as text.
    if (m_options.onLocalPaste && m_options.onLocalPaste(mime))
        return true;
    if (mime->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        // True is returned once the upload has started, not when it is done: the task is not
        // awaited, and a later failure is reported through pasteFailed.
        if (!image.isNull() && m_options.daemonId && m_options.imageSender) {
            pasteRemoteImage(image);
            return true;
        }
        // A pane of this machine gets the path of a private copy; text is the fallback.
        const QByteArray png = mime->data(QStringLiteral("image/png"));
        // PNG bytes from the clipboard are written as they are, which also works when the image
        // did not decode; otherwise the decoded image is written. If no file results, control
        // falls through to the text.
        const auto path = !png.isEmpty() ? PastedImageFolder::shared().writePng(png) : PastedImageFolder::shared().write(image);
        if (path) {
            sendPasteText(*path);
            return true;
        }
    }
    const QString text = mime->text();
    if (text.isEmpty())
        return false;
    sendPasteText(text);
    return true;
}

// The image is taken by value so that the coroutine owns it; a reference to the caller's local
// would dangle after the first suspension.
QCoro::Task<> TerminalInputPath::pasteRemoteImage(QImage image)
{
    QPointer<TerminalInputPath> self(this);
    const std::optional<ImageAttachment> attachment =
        m_options.encodeRemoteImage ? m_options.encodeRemoteImage(image) : std::nullopt;
    if (!attachment) {
        qCWarning(lcRealTerminal) << "terminal image paste: encode failed";
        Q_EMIT pasteFailed();
        co_return;
    }
    // The local copy keeps the sender alive until the upload ends, even if this object and its
    // options are destroyed meanwhile.
    std::shared_ptr<ImageSending> sender = m_options.imageSender;
    const QString paneId = m_options.paneId;
    ImageSendResult result;
    try {
        result = co_await sender->sendImage(paneId, {*attachment}, QString());
    } catch (const std::exception &) {
        if (self) {
            qCWarning(lcRealTerminal) << "terminal image paste: remote transport failed";
            Q_EMIT self->pasteFailed();
        }
        co_return;
    }
    // After the wait this object may be gone, so members and signals must not be touched before
    // this test; the exception branch makes the same test.
    if (!self)
        co_return;
    // A reply marked ok still counts as failed when it brings no path, since there would be
    // nothing to type. One image was sent, so the first path is the one used.
    if (!result.ok || !result.paths || result.paths->isEmpty()) {
        qCWarning(lcRealTerminal) << "terminal image paste: remote delivery failed";
        Q_EMIT pasteFailed();
        co_return;
    }
    // A path from another machine is typed like any other: no control character survives.
    const QString typed = MacRawTerminalKeyEncoder::pathAsTypedText(result.paths->first());
    if (!typed.isEmpty())
        sendPasteText(typed);
}

// ---- copy ----------------------------------------------------------------------------

void TerminalInputPath::performCopy()
{
    // copySelection() uses the host before its first suspension without testing it, so this check
    // is its precondition.
    if (m_host && m_host->isPageAlive())
        copySelection();
}

QCoro::Task<> TerminalInputPath::copySelection()
{
    QPointer<TerminalInputPath> self(this);
    QPointer<TerminalPageHost> host = m_host;
    const QVariant value = co_await host->evaluate(TerminalPageCall::getSelection());
    if (!self)
        co_return;
    // Anything but a string means the page gave no usable answer. An empty selection is still a
    // string and goes on to the clipboard helper, which decides whether to write it.
    if (value.userType() != QMetaType::QString) {
        m_diagnostics->command(QStringLiteral("ZAV-C copy result=error"));
        Q_EMIT copied(false);
        co_return;
    }
    const QString text = value.toString();
    // An explicit copy does not look at the copy-on-select setting; copyOnSelect() passes that
    // setting along.
    const bool wrote = MacCopyOnSelect::writeExplicit(text, clipboard());
    m_diagnostics->command(QStringLiteral("ZAV-C copy result=selection utf8Len=") + QString::number(text.toUtf8().size())
                           + QStringLiteral(" wrote=") + TerminalDiagnosticText::flag(wrote));
    Q_EMIT copied(wrote);
}

void TerminalInputPath::copyOnSelect(const QString &text)
{
    // The line is logged even when nothing was written. The two flags exclude each other: "" gives
    // empty, two spaces give whitespaceOnly with utf8Len=2.
    const bool wrote = MacCopyOnSelect::write(text, MacCopyOnSelect::isEnabled(m_options.defaults), clipboard());
    m_diagnostics->fence(QStringLiteral("COPY-NATIVE received=1 utf8Len=") + QString::number(text.toUtf8().size())
                         + QStringLiteral(" empty=") + TerminalDiagnosticText::flag(text.isEmpty()) + QStringLiteral(" whitespaceOnly=")
                         + TerminalDiagnosticText::flag(!text.isEmpty() && text.trimmed().isEmpty()) + QStringLiteral(" wrote=")
                         + TerminalDiagnosticText::flag(wrote));
}
