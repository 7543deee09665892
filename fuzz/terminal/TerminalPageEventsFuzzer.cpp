// The terminal page's input path: messages as the page posts them to
// "termHost", one JSON text a line, reach the page bridge of one pane, whose
// events drive the pane's input path over a recording transport, wired as
// the terminal web view wires them. Lines that start with "#" stand for what
// happens around the page meanwhile:
//   #k<key>[+]  a key typed (+: an auto-repeat); the keys are listed in keyFor()
//   #p<text>    a paste of the text
//   #g          a click in the view (a link may open within its moment)
//   #i          the input method armed or disarmed
//   #w          a second passes
//   #r          a new attach; #d detached; #a attached again
//   #t          the view is torn down
// Checked besides the sanitizers: once torn down nothing more reaches the
// transport and the bridge fires no signal; a paste in bracketed mode is one
// bracket that nothing inside can end; the browser is only asked for http
// and https addresses.
#include "FuzzHome.h"
#include "RecordingTransport.h"

#include <LiveTerminal/TerminalInputDiagnostics.h>
#include <LiveTerminal/TerminalInputPath.h>
#include <LiveTerminal/TerminalPageBridge.h>
#include <LiveTerminal/TerminalPageHost.h>
#include <Platform/InMemoryInputMethodSource.h>
#include <Platform/InMemoryUrlOpener.h>
#include <TerminalInputCore/TerminalKeyPress.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const QByteArray pasteStart = QByteArrayLiteral("\x1b[200~");
const QByteArray pasteEnd = QByteArrayLiteral("\x1b[201~");

TerminalKeyPress keyFor(QChar c, bool repeat, double atMs)
{
    TerminalKeyPress press;
    press.atMs = atMs;
    press.autoRepeat = repeat;
    const auto special = [&press](int key) { press.key = key; };
    switch (c.unicode()) {
    case 'L': special(Qt::Key_Left); break;
    case 'R': special(Qt::Key_Right); break;
    case 'U': special(Qt::Key_Up); break;
    case 'D': special(Qt::Key_Down); break;
    case 'E': special(Qt::Key_Return); break;
    case 'B': special(Qt::Key_Backspace); break;
    case 'T': special(Qt::Key_Tab); break;
    case 'X': special(Qt::Key_Escape); break;
    case 'H': special(Qt::Key_Home); break;
    case 'F': special(Qt::Key_F5); break;
    case 'c':  // Ctrl+C
        press.key = Qt::Key_C;
        press.modifiers = Qt::ControlModifier;
        press.text = QStringLiteral("\x03");
        press.textIgnoringModifiers = QStringLiteral("c");
        break;
    case 'm':  // Alt+X
        press.key = Qt::Key_X;
        press.modifiers = Qt::AltModifier;
        press.text = QStringLiteral("x");
        press.textIgnoringModifiers = QStringLiteral("x");
        break;
    default:  // the character typed
        press.key = c.toUpper().unicode();
        press.text = QString(c);
        press.textIgnoringModifiers = QString(c);
        break;
    }
    return press;
}

// The diagnostics of every run, tracing into the private home. The switch of
// the other diagnostic files stays off: they are written on a worker thread,
// which would free memory after the run, so every run would look like a leak.
std::shared_ptr<TerminalInputDiagnostics> diagnostics()
{
    static const std::shared_ptr<TerminalInputDiagnostics> shared = [] {
        const QString logs = FuzzHome::instance().path(QStringLiteral("logs"));
        QDir().mkpath(logs);
        TerminalInputDiagnostics::Paths paths{logs + QStringLiteral("/fence-diag.log"),
                                              logs + QStringLiteral("/apply-tap.log"),
                                              logs + QStringLiteral("/apply-tap-write-armed")};
        QFile marker(paths.traceArmMarker);
        check(marker.open(QIODevice::WriteOnly));
        return std::make_shared<TerminalInputDiagnostics>(false, paths, [](const QString &) {});
    }();
    return shared;
}

// One pane's page and input path, wired as the terminal web view wires them.
struct Pane {
    RecordingTransport transport;
    InMemoryUrlOpener opener;
    TerminalPageHost host{QStringLiteral("%7"), opener, TerminalPageHost::defaultPageUrl(),
                          TerminalPageHost::Transport::Script};
    InMemoryInputMethodSource inputMethods;
    bool attached = true;
    bool tornDown = false;
    double now = 1000;
    std::unique_ptr<TerminalInputPath> path;

    Pane()
    {
        TerminalInputPath::Target target;
        target.attached = [this] { return attached && !tornDown; };
        target.attachGeneration = [] { return qint64(3); };
        target.transport = [this]() -> TerminalTransportClient * { return tornDown ? nullptr : &transport; };
        target.holdMirrorAfterDisplacement = [] { return false; };
        target.typedInputReclaim = [] {};
        TerminalInputPath::Options options;
        options.paneId = QStringLiteral("%7");
        options.pageId = QStringLiteral("page");
        options.inputMethods = &inputMethods;
        options.diagnostics = diagnostics();
        options.nowMs = [this] { return now; };
        path = std::make_unique<TerminalInputPath>(target, options);
        path->connectPage(&host);
        host.setInput(path.get());

        TerminalPageBridge *bridge = host.bridge();
        QObject::connect(bridge, &TerminalPageBridge::input, [this](const QByteArray &bytes) {
            if (!bytes.isEmpty() && !tornDown && host.isPageAlive() && attached)
                transport.sendInput(bytes);
        });
        QObject::connect(bridge, &TerminalPageBridge::viewportResized, [this](int cols, int rows) {
            if (!tornDown && attached)
                transport.sendResize(cols, rows);
        });
        QObject::connect(bridge, &TerminalPageBridge::contentParity, [this](const QString &payload) {
            if (!tornDown)
                transport.sendContentParity(payload);
        });
        QObject::connect(bridge, &TerminalPageBridge::widthGrowRequested, [this] {
            if (!tornDown)
                transport.reattach();
        });
        watch(&TerminalPageBridge::input);
        watch(&TerminalPageBridge::pageLoaded);
        watch(&TerminalPageBridge::firstReadableFrame);
        watch(&TerminalPageBridge::openUrlRequested);
        watch(&TerminalPageBridge::copyModeChanged);
        watch(&TerminalPageBridge::widthGrowRequested);
        watch(&TerminalPageBridge::olderHistoryRequested);
        watch(&TerminalPageBridge::renderAnomaly);
        watch(&TerminalPageBridge::viewportResized);
        watch(&TerminalPageBridge::cursorKeyModeChanged);
        watch(&TerminalPageBridge::bracketedPasteModeChanged);
        watch(&TerminalPageBridge::imeCommitted);
        watch(&TerminalPageBridge::compositionStarted);
        watch(&TerminalPageBridge::compositionEnded);
        watch(&TerminalPageBridge::applyTap);
        watch(&TerminalPageBridge::contentParity);
        watch(&TerminalPageBridge::imeDiag);
        watch(&TerminalPageBridge::copySelection);
        watch(&TerminalPageBridge::copySelectionInvalid);
    }

    // No signal of the bridge once the view is gone.
    template <typename... Args>
    void watch(void (TerminalPageBridge::*signal)(Args...))
    {
        QObject::connect(host.bridge(), signal, [this](Args...) { check(!tornDown); });
    }

    void paste(const QString &text)
    {
        const qsizetype before = transport.inputs.size();
        const bool bracketed = path->bracketedPasteMode();
        path->sendPasteText(text);
        if (!bracketed || transport.inputs.size() == before)
            return;
        const QByteArray &sent = transport.inputs.last();
        check(sent.startsWith(pasteStart) && sent.endsWith(pasteEnd));
        const QByteArray inside = sent.mid(pasteStart.size(), sent.size() - pasteStart.size() - pasteEnd.size());
        check(!inside.contains('\x1b'));
        // No C1 control (U+0080 to U+009F) either.
        for (const QChar c : QString::fromUtf8(inside))
            check(c.unicode() < 0x80 || c.unicode() > 0x9f);
    }

    void step(const QString &line)
    {
        if (!line.startsWith(QLatin1Char('#')) || line.size() < 2) {
            host.bridge()->postMessage(line);
            return;
        }
        switch (line.at(1).unicode()) {
        case 'k':
            if (line.size() > 2) {
                now += 40;
                path->handleKeyDown(keyFor(line.at(2), line.mid(3) == QLatin1String("+"), now));
            }
            break;
        case 'p': paste(line.mid(2)); break;
        case 'g': host.noteUserGesture(); break;
        case 'i': path->announceImeArmed(!path->imeArmed()); break;
        case 'w': now += 1000; break;
        case 'r': path->resetInputState(); break;
        case 'd': attached = false; break;
        case 'a': attached = true; break;
        case 't':
            host.teardown();
            path->resetInputState();
            tornDown = true;
            break;
        default: host.bridge()->postMessage(line); break;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    FuzzHome::instance();
    // Qt's warnings about odd input would only fill the log.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application gets only the program's name: libFuzzer's flags are not Qt's.
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    // Never destroyed: the process ends with it.
    new QGuiApplication(qtArgc, qtArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        Pane pane;
        qsizetype callsAtTeardown = -1;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            pane.step(line);
            QCoreApplication::processEvents();
            if (pane.tornDown && callsAtTeardown < 0)
                callsAtTeardown = pane.transport.calls;
        }
        QCoreApplication::processEvents();
        check(callsAtTeardown < 0 || pane.transport.calls == callsAtTeardown);
        for (const QUrl &url : pane.opener.opened()) {
            const QString scheme = url.scheme().toLower();
            check(url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")));
        }
    }
    // What the pane queued for later goes now, to nobody, and what it left
    // for deletion (timers it stopped) is deleted: no run leaves memory behind.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
