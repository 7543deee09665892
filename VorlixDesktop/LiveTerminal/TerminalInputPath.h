#pragma once

#include "TerminalInputDiagnostics.h"

#include <ControlPlaneCore/ImageAttachment.h>

#include <TerminalInputCore/CompositionOrderingFence.h>
#include <TerminalInputCore/DuplicateKeyPressFilter.h>
#include <TerminalInputCore/HeldKeyRepeatThrottle.h>
#include <TerminalInputCore/MacTerminalTraceRecorder.h>
#include <TerminalInputCore/TerminalKeyPress.h>

#include <QCoroTask>

#include <QByteArray>
#include <QClipboard>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ImageSending;
class InputMethodSource;
class MacRealTerminalWebViewCoordinator;
class QImage;
class QMimeData;
class TerminalPageHost;
class TerminalTransportClient;
class UserDefaults;

// The input half of one terminal view: keys, input-method commits, pastes
// and copies on their way between the user and the pane.
//
// A raw key is encoded for xterm, a press delivered twice and too-fast
// auto-repeats are dropped (each drop leaves a line in the command log), and the bytes pass the composition fence, which
// holds them while an input-method composition is open and sends them after
// its commit. Commits go out at once, ahead of the held keys. Every paste is
// offered to the attachment hook first, which takes files and images the way
// a drop takes them; what it leaves is text, one input frame, bracketed when
// the terminal asked for it (nothing inside can end the bracket). Without a
// hook an image goes to a pane of another machine through its image sender,
// or to a pane of this one as the path of a private file. Copy asks the page
// for its selection.
//
// Diagnostics never carry typed text: key names or "printable", redacted
// bytes, lengths; and only while the diagnostics switch is on. Main thread.
class TerminalInputPath : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made with its terminal view")
    Q_PROPERTY(bool imeArmed READ imeArmed NOTIFY imeArmedChanged)

public:
    // What the path sends through and asks about: the coordinator in the app.
    struct Target {
        std::function<bool()> attached;
        std::function<qint64()> attachGeneration;
        std::function<TerminalTransportClient *()> transport;
        std::function<bool()> holdMirrorAfterDisplacement;
        std::function<void()> typedInputReclaim;
    };

    struct Options {
        QString paneId;
        QString pageId;
        std::optional<int64_t> daemonId;  // set: a pane of another machine
        // The system's key-repeat interval (ms) and the stored held-key repeat interval (ms; none when missing).
        double systemRepeatIntervalMs = 33;
        std::optional<double> storedRepeatIntervalMs;
        std::shared_ptr<ImageSending> imageSender;
        // Offered every paste first (clipboard or selection); true when it
        // took the paste's files or images, false to leave the paste as text.
        std::function<bool(const QMimeData *)> onLocalPaste;
        // Encodes an image for a pane of another machine (downscaled JPEG under the budget when empty).
        std::function<std::optional<ImageAttachment>(const QImage &)> encodeRemoteImage;
        QClipboard *clipboard = nullptr;        // the application's when null
        // What a paste reads, by mode; the clipboard's own data when empty
        // (a stand-in for a platform without a primary selection).
        std::function<const QMimeData *(QClipboard::Mode)> clipboardData;
        const UserDefaults *defaults = nullptr;  // copy on select (on when null)
        InputMethodSource *inputMethods = nullptr;
        std::shared_ptr<TerminalInputDiagnostics> diagnostics;  // the app's when null
        std::function<double()> nowMs;                          // steady clock when empty
        // Told of the user's input as it goes to the pane (keys, commits,
        // pastes), with the pane's id; none: nobody listens.
        std::function<void(const QString &paneId, const QByteArray &bytes)> typed;
    };

    static constexpr char repeatIntervalKey[] = "mossyLantern.heldKeyRepeatIntervalMs";

    TerminalInputPath(MacRealTerminalWebViewCoordinator *coordinator, Options options, QObject *parent = nullptr);
    TerminalInputPath(Target target, Options options, QObject *parent = nullptr);
    ~TerminalInputPath() override;

    // The page's events reach this path, and its calls (the armed notice,
    // the selection, input traces) go to this page.
    void connectPage(TerminalPageHost *host);
    // Options the app reads: the repeat intervals from the system and settings.
    static Options standardOptions(const UserDefaults *defaults);

    // A key routed to the terminal. The bytes the encoder gave (also when
    // suppressed); none when detached or the key has no terminal meaning.
    std::optional<QByteArray> handleKeyDown(const TerminalKeyPress &press);
    // A key of the terminal was released: the next equal press is a new one.
    void handleKeyUp();
    void sendCommittedText(const QString &text);
    void beginComposition();
    void compositionEndObserved();
    // True when the paste was taken (text, an image or files).
    bool performPaste();
    // A paste the user asked for: Ctrl+Shift+V (the clipboard, as
    // performPaste) or a middle click (the primary selection: its files or
    // images to the hook, else its text).
    // Both go out through sendPasteText when a transport can take them and
    // are dropped otherwise, as input is while detached. True when taken.
    bool pasteFrom(QClipboard::Mode mode);
    void performCopy();
    void sendPasteText(const QString &text);
    // A file path typed into the pane; false when detached or without a transport.
    bool insertAttachmentPath(const QString &path);

    // Every new attach, pause and teardown: nothing held survives.
    void resetInputState();
    void setApplicationCursorKeys(bool on) { m_applicationCursorKeys = on; }
    void setBracketedPasteMode(bool on) { m_bracketedPasteMode = on; }
    bool applicationCursorKeys() const { return m_applicationCursorKeys; }
    bool bracketedPasteMode() const { return m_bracketedPasteMode; }
    bool compositionInFlight() const { return m_domCompositionOpen; }
    bool attached() const { return m_target.attached && m_target.attached(); }
    // A transport takes input now (an attach may still be measuring its view before it connects).
    bool hasTransport() const;

    // The input-method armed flag, announced to the page.
    void announceImeArmed(bool armed);
    bool imeArmed() const { return m_imeArmed.value_or(false); }
    std::optional<bool> imeArmedLast() const { return m_imeArmed; }
    InputMethodSource *inputMethods() const { return m_options.inputMethods; }

    TerminalInputDiagnostics &diagnostics() { return *m_diagnostics; }
    MacTerminalTraceRecorder &recorder() { return m_recorder; }
    const CompositionOrderingFence &fence() const { return m_fence; }
    const DuplicateKeyPressFilter &duplicateFilter() const { return m_duplicateFilter; }
    const HeldKeyRepeatThrottle &repeatThrottle() const { return m_repeatThrottle; }

Q_SIGNALS:
    void imeArmedChanged();
    // The copy command finished: whether the pasteboard got the selection.
    void copied(bool wrote);
    // A remote image paste failed (the user hears about it).
    void pasteFailed();

private:
    qint64 generation() const;
    bool send(const QByteArray &bytes);
    void traceInputSend(const QByteArray &bytes, const CompositionOrderingFence::Token &token);
    void traceIngress(const CompositionOrderingFence::Token &token, const QString &source, bool isRepeat,
                      const QString &keyClass, bool consultFence);
    void traceDrop(const CompositionOrderingFence::Token &token, const std::optional<QByteArray> &bytes,
                   const QString &reason, const QString &source);
    QClipboard *clipboard() const;
    const QMimeData *clipboardData(QClipboard::Mode mode) const;
    QCoro::Task<> pasteRemoteImage(QImage image);
    QCoro::Task<> copySelection();
    void copyOnSelect(const QString &text);

    Target m_target;
    Options m_options;
    std::shared_ptr<TerminalInputDiagnostics> m_diagnostics;
    MacTerminalTraceRecorder m_recorder;
    CompositionOrderingFence m_fence;
    DuplicateKeyPressFilter m_duplicateFilter;
    HeldKeyRepeatThrottle m_repeatThrottle;
    QPointer<TerminalPageHost> m_host;
    bool m_applicationCursorKeys = false;
    bool m_bracketedPasteMode = false;
    bool m_domCompositionOpen = false;
    std::optional<bool> m_imeArmed;
};
