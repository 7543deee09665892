#pragma once

#include <TerminalInputCore/TerminalKeyPress.h>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

class QKeyEvent;
class TerminalInputPath;

// Takes the keys of one terminal's web view before the web engine sees them.
// Each key-down aimed at the view goes either to the terminal's input path
// (encoded natively and sent to the pane; the page never sees it) or, while
// an input method composes, to the page's own composition. Its shortcut
// override is claimed for keys the terminal takes, so plain Control and Alt
// combinations reach the pane instead of the app's shortcuts; Ctrl+Shift+C
// and Ctrl+Shift+V are the terminal's copy and paste, attached or not;
// other Ctrl+Shift and Super combinations are left to the app's shortcuts
// first. A key is stamped with the time the window system gave its event
// (the X server's millisecond clock), so presses handled in one pass keep
// the gaps they were typed with; its release is passed on too, so a key
// typed again is never taken for one delivered twice.
//
// A middle click in the view pastes the primary selection through the
// input path's guarded paste; the web engine never sees it.
//
// Without an input path it takes nothing: the page keeps its keys.
//
// It also keeps the input-method armed flag (the view has focus and the
// keyboard types through an input method) and, on any app shortcut, cancels
// a stale composition. Main thread.
class TerminalKeyCapture : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(TerminalInputPath *input READ input WRITE setInput NOTIFY inputChanged)

public:
    enum class Route { RawEncoder, DomComposition };
    Q_ENUM(Route)

    explicit TerminalKeyCapture(QObject *parent = nullptr);
    ~TerminalKeyCapture() override;

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    TerminalInputPath *input() const { return m_input; }
    void setInput(TerminalInputPath *input);

    // The routing rules, first match wins: Return while composing, and
    // Backspace while an input method composes, stay with the composition
    // (without modifiers); a key without Control, Alt or Super goes to the
    // composition when an input method is active and it types a character;
    // everything else goes to the raw encoder.
    static Route route(const TerminalKeyPress &press, bool inputMethod, bool compositionInFlight);
    // Two or more characters, or one that is not a control or function-key character.
    static bool isPrintable(const QString &text);
    // The key as the input path sees it, stamped with its event's time.
    static TerminalKeyPress pressOf(const QKeyEvent &event);
    // The event's own time (ms); an event without one counts from now.
    static double eventTimeMs(const QKeyEvent &event);
    // Ctrl+Shift+C or Ctrl+Shift+V.
    static bool isTerminalKeyEquivalent(const TerminalKeyPress &press);
    // Ctrl+Shift or Super combinations: the app's shortcuts.
    static bool isAppShortcut(const TerminalKeyPress &press);

    // Recomputes the armed flag and tells the input path when it changed (or always with `force`).
    void refreshImeArmed(bool force = false);

Q_SIGNALS:
    void viewChanged();
    void inputChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isWithinView(QObject *object) const;
    bool viewHasFocus() const;
    void followWindow();
    void handleKeyEquivalent(const TerminalKeyPress &press);
    bool handleMiddleButton(QObject *watched, QEvent *event);

    QPointer<QQuickItem> m_view;
    QPointer<TerminalInputPath> m_input;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusConnection;
    QMetaObject::Connection m_sourceConnection;
};
