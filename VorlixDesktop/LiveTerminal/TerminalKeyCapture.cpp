/*
 * Filters the whole application's events and picks out those aimed at one terminal view: a middle
 * click pastes, and a key press is packed into a TerminalKeyPress and then handed to the input
 * path or left to the page. A key can pass eventFilter() twice, first as a ShortcutOverride that
 * only claims it, then as the KeyPress that acts on it, and both passes ask the same route().
 * Signals of the view's window and of the input-method source end in refreshImeArmed(), which
 * tells the input path when the armed flag flips.
 */
#include "TerminalKeyCapture.h"

#include "TerminalInputPath.h"

#include <Platform/InputMethodSource.h>
#include <TerminalInputCore/TerminalDiagnosticText.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QQuickWindow>

#include <chrono>

namespace {

// Leaves out GroupSwitchModifier, which would otherwise upset the exact comparison in
// isTerminalKeyEquivalent().
constexpr Qt::KeyboardModifiers kKeptModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier
    | Qt::MetaModifier | Qt::KeypadModifier;

double captureNowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The keypad flag is not counted: it tells where a key sits, not that a modifier is held.
bool noModifiers(const TerminalKeyPress &press)
{
    return !(press.modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

QString routeName(TerminalKeyCapture::Route route)
{
    return route == TerminalKeyCapture::Route::RawEncoder ? QStringLiteral("rawEncoder") : QStringLiteral("domComposition");
}

} // namespace

TerminalKeyCapture::TerminalKeyCapture(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

TerminalKeyCapture::~TerminalKeyCapture()
{
    // The application object can be gone before this one at shutdown.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void TerminalKeyCapture::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    // Without this the old view would go on calling followWindow() through its windowChanged
    // signal.
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (m_view)
        connect(m_view, &QQuickItem::windowChanged, this, &TerminalKeyCapture::followWindow);
    // Runs before the signal, so m_window already fits the new view when viewChanged is handled.
    followWindow();
    Q_EMIT viewChanged();
}

void TerminalKeyCapture::setInput(TerminalInputPath *input)
{
    if (m_input == input)
        return;
    disconnect(m_sourceConnection);
    m_input = input;
    if (m_input && m_input->inputMethods())
        m_sourceConnection = connect(m_input->inputMethods(), &InputMethodSource::changed, this,
                                     [this] { refreshImeArmed(); });
    // Forced, because a new input path has to hear the present state even if its last flag happens
    // to match.
    refreshImeArmed(true);
    Q_EMIT inputChanged();
}

void TerminalKeyCapture::followWindow()
{
    // The view can move to another window; the focus signal of the one it left must not drive the
    // flag any more.
    disconnect(m_focusConnection);
    m_window = m_view ? m_view->window() : nullptr;
    if (m_window) {
        m_focusConnection = connect(m_window, &QQuickWindow::activeFocusItemChanged, this, [this] {
            // Gaining focus has the source refresh itself first, so the flag below is worked out
            // from its newer answer.
            if (viewHasFocus() && m_input && m_input->inputMethods())
                m_input->inputMethods()->refresh();
            refreshImeArmed();
        });
    }
    refreshImeArmed();
}

bool TerminalKeyCapture::isWithinView(QObject *object) const
{
    if (!m_view)
        return false;
    // Focus and clicks may land on an item inside the view, so the visual parents are climbed. An
    // object that is no QQuickItem, or null, ends the loop at once and counts as outside.
    for (auto *item = qobject_cast<QQuickItem *>(object); item; item = item->parentItem()) {
        if (item == m_view)
            return true;
    }
    return false;
}

bool TerminalKeyCapture::viewHasFocus() const
{
    return m_window && isWithinView(m_window->activeFocusItem());
}

void TerminalKeyCapture::refreshImeArmed(bool force)
{
    if (!m_input)
        return;
    const bool armed = viewHasFocus() && m_input->inputMethods() && m_input->inputMethods()->isInputMethod();
    if (!force && m_input->imeArmedLast() == armed)
        return;
    m_input->announceImeArmed(armed);
}

// With an input method active, "a" and Shift+A go to the composition, while Escape goes to the
// encoder because its text is a control character. Ctrl+A goes to the encoder in either case.
// Shift+Return during a composition is not bare, and its text is not printable, so it goes to the
// encoder too.
TerminalKeyCapture::Route TerminalKeyCapture::route(const TerminalKeyPress &press, bool inputMethod,
                                                    bool compositionInFlight)
{
    const bool bare = noModifiers(press);
    if (press.key == Qt::Key_Return && compositionInFlight && bare)
        return Route::DomComposition;
    if (press.key == Qt::Key_Backspace && inputMethod && compositionInFlight && bare)
        return Route::DomComposition;
    if (!(press.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return inputMethod && isPrintable(press.text) ? Route::DomComposition : Route::RawEncoder;
    return Route::RawEncoder;
}

bool TerminalKeyCapture::isPrintable(const QString &text)
{
    // Counted in code points, so an emoji stored as two QChars is one scalar and still has to pass
    // the range checks below.
    const QList<uint> scalars = text.toUcs4();
    if (scalars.isEmpty())
        return false;
    if (scalars.size() >= 2)
        return true;
    const uint c = scalars.front();
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F) && !(c >= 0xF700 && c <= 0xF8FF);
}

double TerminalKeyCapture::eventTimeMs(const QKeyEvent &event)
{
    // A timestamp of 0 means that the event carries none, as with events made by code.
    return event.timestamp() ? double(event.timestamp()) : captureNowMs();
}

TerminalKeyPress TerminalKeyCapture::pressOf(const QKeyEvent &event)
{
    TerminalKeyPress press;
    press.key = event.key();
    press.modifiers = event.modifiers() & kKeptModifiers;
    press.text = event.text();
    press.autoRepeat = event.isAutoRepeat();
    press.atMs = eventTimeMs(event);
    // The key's character with Shift alone: Qt names character keys by their character.
    const int key = event.key();
    // Qt's codes for keys without a character, such as arrows, start at 0x01000000 and fall
    // outside this range. Ctrl+A arrives with key 0x41 and a control character as text; here it
    // still yields "a".
    if (key >= 0x20 && key < 0x110000 && key != 0x7F) {
        const char32_t scalar = char32_t(key);
        QString character = QString::fromUcs4(&scalar, 1);
        // Qt reports letter keys in upper case whatever is held, so the case is set from Shift
        // alone and Caps Lock has no say.
        if (character.at(0).isLetter())
            character = press.has(Qt::ShiftModifier) ? character.toUpper() : character.toLower();
        press.textIgnoringModifiers = character;
    } else if (isPrintable(press.text)) {
        press.textIgnoringModifiers = press.text;
    }
    return press;
}

bool TerminalKeyCapture::isTerminalKeyEquivalent(const TerminalKeyPress &press)
{
    // The match is exact: Ctrl+Shift+Alt+C is not a copy and stays an app shortcut.
    const auto mods = press.modifiers & ~Qt::KeypadModifier;
    return mods == (Qt::ControlModifier | Qt::ShiftModifier) && (press.key == Qt::Key_C || press.key == Qt::Key_V);
}

bool TerminalKeyCapture::isAppShortcut(const TerminalKeyPress &press)
{
    // Ctrl+Shift+C and Ctrl+Shift+V match here as well, so eventFilter() has to ask
    // isTerminalKeyEquivalent() first for keys in the view.
    if (press.has(Qt::MetaModifier) || (press.has(Qt::ControlModifier) && press.has(Qt::ShiftModifier)))
        return true;
    // Ctrl+Alt+digit picks a pane; a shell has no use for it.
    return press.has(Qt::ControlModifier) && press.has(Qt::AltModifier) && press.key >= Qt::Key_1 && press.key <= Qt::Key_9;
}

// Copy needs only the page; a paste goes out when there is a transport to
// take it and is dropped otherwise, as any input is while detached.
void TerminalKeyCapture::handleKeyEquivalent(const TerminalKeyPress &press)
{
    if (!m_input)
        return;
    if (press.key == Qt::Key_C)
        m_input->performCopy();
    else
        m_input->pasteFrom(QClipboard::Clipboard);
}

bool TerminalKeyCapture::handleMiddleButton(QObject *watched, QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::MiddleButton || !m_input || watched->isWindowType() || !isWithinView(watched))
        return false;
    mouse->accept();
    // Only the press pastes. Release and double click are taken without effect, so the page does
    // not see part of a click.
    if (event->type() == QEvent::MouseButtonPress)
        m_input->pasteFrom(QClipboard::Selection);
    return true;
}

bool TerminalKeyCapture::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick)
        return handleMiddleButton(watched, event);
    if (type == QEvent::KeyRelease) {
        // Seen, not taken: a release tells a key typed again from one delivered twice.
        if (m_input && !watched->isWindowType() && isWithinView(watched))
            m_input->handleKeyUp();
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);

    // Every key-down of the app reaches its window first: an app shortcut
    // ends a composition left open in the view.
    if (watched->isWindowType()) {
        // Limited to KeyPress, so the override pass does not reset anything. The event itself goes
        // on to the window.
        if (type == QEvent::KeyPress && m_window && isAppShortcut(pressOf(*keyEvent))) {
            if (QInputMethod *method = QGuiApplication::inputMethod(); method && viewHasFocus())
                method->reset();
            if (m_input && m_input->imeArmedLast() == true)
                m_input->announceImeArmed(false);
        }
        return false;
    }
    // Without an input path the page keeps its keys (a view not wired for native input).
    if (!m_input || !isWithinView(watched))
        return false;

    const TerminalKeyPress press = pressOf(*keyEvent);
    if (isTerminalKeyEquivalent(press)) {
        // Accepting the override makes Qt skip its shortcuts and deliver the key as a KeyPress,
        // which then does the copy or paste once.
        if (type == QEvent::ShortcutOverride)
            keyEvent->accept();
        else
            handleKeyEquivalent(press);
        return true;
    }
    const bool inputMethod = m_input->inputMethods() && m_input->inputMethods()->isInputMethod();
    const bool composing = m_input->compositionInFlight();
    const Route chosen = route(press, inputMethod, composing);
    // Nothing is sent in this pass. An app shortcut left unclaimed here that matches no shortcut
    // comes back as a KeyPress and goes to the encoder.
    if (type == QEvent::ShortcutOverride) {
        // App shortcuts come first; a key the terminal takes is claimed from them.
        if (chosen == Route::DomComposition || isAppShortcut(press))
            return false;
        keyEvent->accept();
        return true;
    }

    if (m_input->diagnostics().enabled()) {
        const QString fields = QStringLiteral(" key=") + TerminalDiagnosticText::keyLabel(press) + QStringLiteral(" mods=")
            + TerminalDiagnosticText::modifiers(press) + QStringLiteral(" compositionInFlight=")
            + (composing ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" route=") + routeName(chosen)
            + QStringLiteral(" inputMethod=") + (inputMethod ? QStringLiteral("true") : QStringLiteral("false"))
            + QStringLiteral(" rep=") + (press.autoRepeat ? QStringLiteral("true") : QStringLiteral("false"));
        // Return and Backspace are logged on either route, other keys only when they go to the
        // page.
        if (press.key == Qt::Key_Return || press.key == Qt::Key_Enter)
            m_input->diagnostics().fence(QStringLiteral("RETURN-DIAG") + fields);
        else if (press.key == Qt::Key_Backspace)
            m_input->diagnostics().fence(QStringLiteral("BACKSPACE-DIAG") + fields);
        else if (chosen == Route::DomComposition)
            m_input->diagnostics().fence(QStringLiteral("ROUTE dom") + fields);
    }
    // Returning false lets the press travel on to the page; true below ends its way here.
    if (chosen == Route::DomComposition)
        return false;
    m_input->handleKeyDown(press);
    return true;
}
