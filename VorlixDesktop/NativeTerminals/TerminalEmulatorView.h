#pragma once

#include <Platform/PseudoTerminal.h>

#include <QClipboard>
#include <QColor>
#include <QFont>
#include <QProcessEnvironment>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class PseudoTerminalInputTransport;
class QMimeData;
class TerminalInputPath;
struct VTerm;
struct VTermScreen;
struct VTermState;

// A terminal in a Qt Quick item: libvterm interprets a child's output on a
// pseudo-terminal and the item draws the screen, its cursor and its own
// scrollback; keys typed into it go to the child. The child's window title
// (OSC 0/2) and its end are reported; the grid follows the item's size. No
// terminal emulation is done here: libvterm does all of it.
class TerminalEmulatorView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(int columns READ columns NOTIFY gridSizeChanged)
    Q_PROPERTY(int rows READ rows NOTIFY gridSizeChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(qreal fontPixelSize READ fontPixelSize WRITE setFontPixelSize NOTIFY fontPixelSizeChanged)
    Q_PROPERTY(bool darkAppearance READ darkAppearance WRITE setDarkAppearance NOTIFY darkAppearanceChanged)
    Q_PROPERTY(int scrollbackLines READ scrollbackLines NOTIFY scrollbackChanged)
    Q_PROPERTY(int scrollOffset READ scrollOffset WRITE setScrollOffset NOTIFY scrollbackChanged)

public:
    static constexpr int maxScrollbackLines = 5000;
    static constexpr qreal scrollerWidth = 10;
    // The most output libvterm is given in one call.
    static constexpr qsizetype inputSlice = 64 * 1024;

    explicit TerminalEmulatorView(QQuickItem *parent = nullptr);
    ~TerminalEmulatorView() override;

    // The pseudo-terminal the child runs on (before `startProcess`); without
    // one the Linux pseudo-terminal is used.
    void setTerminal(std::unique_ptr<PseudoTerminal> terminal);
    PseudoTerminal *terminal() const { return m_terminal.get(); }

    // The emulator's standard environment for a terminal type: TERM,
    // COLORTERM=truecolor when asked, LANG, and LOGNAME, USER, DISPLAY,
    // LC_TYPE and HOME from `app` when set.
    static QStringList standardEnvironment(const QString &terminalType, bool trueColor, const QProcessEnvironment &app);

    // Starts the child with the current grid; false with a reason when it cannot start.
    bool startProcess(const QString &executable, const QStringList &arguments, const QStringList &environment,
                      QString *error = nullptr);
    // Hangs up on the child; `processExited` follows.
    void terminateProcess();
    qint64 processId() const;
    bool isRunning() const { return m_running; }

    QString title() const { return m_title; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    qreal fontPixelSize() const { return m_fontPixelSize; }
    void setFontPixelSize(qreal size);
    bool darkAppearance() const { return m_dark; }
    void setDarkAppearance(bool dark);
    int scrollbackLines() const;
    int scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(int lines);

    QSizeF cellSize() const { return {m_cellWidth, m_cellHeight}; }
    // The size the current grid needs: the cells, plus the scroller while it shows.
    QSizeF optimalSize() const;
    // The scroller shows while there is scrollback.
    bool scrollerVisible() const { return scrollbackLines() > 0; }
    QRectF scrollerRect() const;

    // The screen's text, one line per row with trailing blanks removed.
    Q_INVOKABLE QString screenText() const;

    // Text selected with the mouse (also offered as the primary selection);
    // Ctrl+Shift+C copies it. Ctrl+Shift+V pastes the clipboard and a middle
    // click the primary selection, through the terminal input path: an image
    // becomes the path of a private copy, text is bracketed when the child
    // asked for bracketed pastes, and nothing inside can end the bracket.
    bool hasSelection() const { return m_selectionAnchor.has_value() && m_selectionAnchor != m_selectionEnd; }
    Q_INVOKABLE QString selectedText() const;
    Q_INVOKABLE void copySelection() const;
    void clearSelection();
    // What pastes read, by mode (tests); the application's clipboard when unset.
    void setClipboardSource(std::function<const QMimeData *(QClipboard::Mode)> source);
    // Whether the child asked for bracketed pastes (as libvterm tracks it).
    bool bracketedPasteRequested();
    // Told of every byte the user's keys and pastes send to the child.
    void setTypedNote(std::function<void(const QByteArray &)> note) { m_typedNote = std::move(note); }

    void paint(QPainter *painter) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

Q_SIGNALS:
    void titleChanged(const QString &title);
    void processExited(int exitCode, bool hasExitCode);
    void gridSizeChanged();
    void runningChanged();
    void fontPixelSizeChanged();
    void darkAppearanceChanged();
    void scrollbackChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    struct Scrollback;
    friend struct TerminalEmulatorCallbacks;

    PseudoTerminal &ensureTerminal();
    void received(const QByteArray &bytes);
    void ended(int exitCode, bool hasExitCode);
    void sendText(const QString &text, int modifiers);
    void paste(QClipboard::Mode mode);
    void makeInputPath(std::function<const QMimeData *(QClipboard::Mode)> source);
    void sendToChild(const QByteArray &bytes);
    void typed();
    void applyColours();
    void updateFontMetrics();
    void resizeGrid();
    void setTitle(const QString &title);
    void scrollerPress(qreal y);
    void paintRow(QPainter *painter, int row, qreal y);
    void paintSelection(QPainter *painter);
    // A cell as (column, line counted from the top of the scrollback).
    QPoint cellAt(QPointF position) const;
    QString lineText(int line, int fromColumn, int toColumn) const;

    VTerm *m_vt = nullptr;
    VTermState *m_state = nullptr;
    VTermScreen *m_screen = nullptr;
    std::unique_ptr<PseudoTerminal> m_terminal;
    std::unique_ptr<Scrollback> m_scrollback;
    std::unique_ptr<PseudoTerminalInputTransport> m_pasteTransport;
    std::unique_ptr<TerminalInputPath> m_input;
    // Set while libvterm is asked for its paste prefix: its output is kept, not sent.
    std::optional<QByteArray> m_probedOutput;
    std::function<void(const QByteArray &)> m_typedNote;
    QString m_title;
    QFont m_font;
    qreal m_fontPixelSize = 13;
    qreal m_cellWidth = 8;
    qreal m_cellHeight = 16;
    qreal m_ascent = 12;
    int m_columns = 80;
    int m_rows = 24;
    int m_scrollOffset = 0;
    int m_cursorRow = 0;
    int m_cursorColumn = 0;
    bool m_cursorVisible = true;
    bool m_running = false;
    bool m_started = false;
    bool m_dark = false;
    bool m_draggingScroller = false;
    bool m_selecting = false;
    std::optional<QPoint> m_selectionAnchor;
    QPoint m_selectionEnd;
    QColor m_foreground;
    QColor m_background;
};
