/*
 * Shows a libvterm terminal in a Qt Quick item and ties it to a child process behind a
 * PseudoTerminal. The child's bytes go through received() into libvterm, whose callbacks update
 * the cursor, title and scrollback and schedule a repaint; paint() then reads the cells back from
 * the screen or the scrollback. Keys go the other way: libvterm encodes them and its output
 * callback hands the bytes to sendToChild(), where pastes also end. Selection points use line
 * numbers counted from the oldest scrollback line, while m_scrollOffset counts lines back from the
 * live screen. A terminal can be set only until startProcess() has succeeded, which it does once
 * per view.
 */
#include "TerminalEmulatorView.h"

#include "AnsiCanvasFont.h"
#include "PseudoTerminalInputTransport.h"
#include "TerminalCanvasColors.h"

#include <LiveTerminal/TerminalInputPath.h>

#include <AnsiCore/AnsiPalette.h>
#include <Platform/ForkPtyTerminal.h>

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>
#include <deque>
#include <vector>

#include <vterm.h>

// The oldest line is at the front. A line's length need not match the grid: trailing blanks are
// cut off when it is stored, and the width may change later, so readers must check the line's own
// size.
struct TerminalEmulatorView::Scrollback {
    std::deque<std::vector<VTermScreenCell>> lines;
};

namespace {

TerminalEmulatorView *viewOf(void *user)
{
    return static_cast<TerminalEmulatorView *>(user);
}

// A reversed blank does not count, since it shows as a block in the foreground colour and must
// survive the trimming in pushline().
bool isBlankCell(const VTermScreenCell &cell)
{
    return cell.chars[0] == 0 && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) && !cell.attrs.reverse;
}

// Scales components from 0..1 to bytes with rounding: 0.5 gives 127.5, stored as 128.
VTermColor vtermColour(const AnsiRgb &rgb)
{
    VTermColor colour;
    vterm_color_rgb(&colour, uint8_t(std::lround(rgb.red * 255)), uint8_t(std::lround(rgb.green * 255)),
                    uint8_t(std::lround(rgb.blue * 255)));
    return colour;
}

int vtermModifiers(Qt::KeyboardModifiers modifiers)
{
    int mods = VTERM_MOD_NONE;
    if (modifiers & Qt::ShiftModifier)
        mods |= VTERM_MOD_SHIFT;
    if (modifiers & Qt::AltModifier)
        mods |= VTERM_MOD_ALT;
    if (modifiers & Qt::ControlModifier)
        mods |= VTERM_MOD_CTRL;
    return mods;
}

// Backtab becomes a plain Tab here; keyPressEvent() adds the Shift that tells the two apart.
// VTERM_KEY_NONE means the key has to be handled as text or as a Ctrl combination.
VTermKey vtermKey(int key)
{
    switch (key) {
    case Qt::Key_Return: return VTERM_KEY_ENTER;
    case Qt::Key_Enter: return VTERM_KEY_KP_ENTER;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VTERM_KEY_TAB;
    case Qt::Key_Backspace: return VTERM_KEY_BACKSPACE;
    case Qt::Key_Escape: return VTERM_KEY_ESCAPE;
    case Qt::Key_Up: return VTERM_KEY_UP;
    case Qt::Key_Down: return VTERM_KEY_DOWN;
    case Qt::Key_Left: return VTERM_KEY_LEFT;
    case Qt::Key_Right: return VTERM_KEY_RIGHT;
    case Qt::Key_Insert: return VTERM_KEY_INS;
    case Qt::Key_Delete: return VTERM_KEY_DEL;
    case Qt::Key_Home: return VTERM_KEY_HOME;
    case Qt::Key_End: return VTERM_KEY_END;
    case Qt::Key_PageUp: return VTERM_KEY_PAGEUP;
    case Qt::Key_PageDown: return VTERM_KEY_PAGEDOWN;
    default: break;
    }
    // libvterm numbers function keys from 1, so Key_F5 gives 1 + 4 = 5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return VTermKey(VTERM_KEY_FUNCTION(1 + key - Qt::Key_F1));
    return VTERM_KEY_NONE;
}

} // namespace

// libvterm's callbacks, with the view as their user data.
struct TerminalEmulatorCallbacks {
    // The rectangle is ignored because paint() redraws every row. update() only schedules a paint,
    // so many calls in a row cost one repaint.
    static int damage(VTermRect, void *user)
    {
        viewOf(user)->update();
        return 1;
    }
    static int moverect(VTermRect, VTermRect, void *) { return 0; }
    // The position is relative to the live screen, not to the scrolled view, which is why paint()
    // draws the cursor only at scroll offset 0.
    static int movecursor(VTermPos pos, VTermPos, int visible, void *user)
    {
        TerminalEmulatorView *view = viewOf(user);
        view->m_cursorRow = pos.row;
        view->m_cursorColumn = pos.col;
        view->m_cursorVisible = visible != 0;
        view->update();
        return 1;
    }
    static int settermprop(VTermProp prop, VTermValue *value, void *user)
    {
        TerminalEmulatorView *view = viewOf(user);
        switch (prop) {
        case VTERM_PROP_TITLE:
            view->setTitle(QString::fromUtf8(value->string ? value->string : ""));
            break;
        case VTERM_PROP_CURSORVISIBLE:
            view->m_cursorVisible = value->boolean != 0;
            view->update();
            break;
        default:
            break;
        }
        return 1;
    }
    static int bell(void *) { return 1; }
    static int resize(int, int, void *) { return 1; }
    // Takes a line that scrolls off the top of the screen. Only the cells up to the last non-blank
    // one are kept: "ls" on an 80-column screen is stored as 2 cells, an empty line as none.
    static int pushline(int columns, const VTermScreenCell *cells, void *user)
    {
        TerminalEmulatorView *view = viewOf(user);
        int used = columns;
        while (used > 0 && isBlankCell(cells[used - 1]))
            --used;
        auto &lines = view->m_scrollback->lines;
        lines.emplace_back(cells, cells + used);
        if (lines.size() > size_t(TerminalEmulatorView::maxScrollbackLines))
            lines.pop_front();
        // A view that is scrolled back moves one line further back, so the same text stays in
        // sight while output arrives: offset 5 becomes 6. At offset 0 the view keeps following the
        // live screen.
        if (view->m_scrollOffset > 0)
            view->m_scrollOffset = std::min(view->m_scrollOffset + 1, int(lines.size()));
        Q_EMIT view->scrollbackChanged();
        return 1;
    }
    // Gives the newest scrollback line back to libvterm, for instance when the screen grows
    // taller. Returning 0 says there is none to restore.
    static int popline(int columns, VTermScreenCell *cells, void *user)
    {
        TerminalEmulatorView *view = viewOf(user);
        auto &lines = view->m_scrollback->lines;
        if (lines.empty())
            return 0;
        const std::vector<VTermScreenCell> line = std::move(lines.back());
        lines.pop_back();
        // libvterm expects all `columns` cells to be filled. A line stored with 10 cells gets 70
        // of these blanks on an 80-column screen, and a line longer than the screen is cut.
        VTermScreenCell blank{};
        blank.width = 1;
        vterm_state_get_default_colors(view->m_state, &blank.fg, &blank.bg);
        for (int col = 0; col < columns; ++col)
            cells[col] = col < int(line.size()) ? line[size_t(col)] : blank;
        // The scrollback is one line shorter now; an offset beyond its end would make paintRow()
        // index before the first line.
        view->m_scrollOffset = std::min(view->m_scrollOffset, int(lines.size()));
        Q_EMIT view->scrollbackChanged();
        return 1;
    }
    // Receives all that libvterm wants to send: encoded keys and its replies to the child's
    // queries. While bracketedPasteRequested() is probing, the bytes are collected instead and
    // never reach the child.
    static void output(const char *bytes, size_t length, void *user)
    {
        TerminalEmulatorView *view = viewOf(user);
        if (view->m_probedOutput) {
            view->m_probedOutput->append(bytes, qsizetype(length));
            return;
        }
        view->sendToChild(QByteArray(bytes, qsizetype(length)));
    }
};

namespace {
// The entries are matched by position, so their order must follow VTermScreenCallbacks. libvterm
// keeps the pointer it is given, so the table has to outlive every view.
const VTermScreenCallbacks kScreenCallbacks = {
    TerminalEmulatorCallbacks::damage,      TerminalEmulatorCallbacks::moverect, TerminalEmulatorCallbacks::movecursor,
    TerminalEmulatorCallbacks::settermprop, TerminalEmulatorCallbacks::bell,     TerminalEmulatorCallbacks::resize,
    TerminalEmulatorCallbacks::pushline,    TerminalEmulatorCallbacks::popline,
};
} // namespace

TerminalEmulatorView::TerminalEmulatorView(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_scrollback(std::make_unique<Scrollback>())
{
    setFlag(ItemAcceptsInputMethod, true);
    setFlag(ItemIsFocusScope, false);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::MiddleButton | Qt::RightButton);
    setOpaquePainting(true);

    m_vt = vterm_new(m_rows, m_columns);
    vterm_set_utf8(m_vt, 1);
    m_state = vterm_obtain_state(m_vt);
    m_screen = vterm_obtain_screen(m_vt);
    vterm_screen_set_callbacks(m_screen, &kScreenCallbacks, this);
    // Full-screen programs then draw on a separate screen, and the shell's text comes back when
    // they leave.
    vterm_screen_enable_altscreen(m_screen, 1);
    // Merged damage is held back until vterm_screen_flush_damage(), so code that feeds or resizes
    // the terminal has to flush afterwards.
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
    vterm_output_set_callback(m_vt, TerminalEmulatorCallbacks::output, this);
    // The reset prepares the screen for use and may already call back into this view, so
    // m_scrollback and the callbacks have to be in place before it.
    vterm_screen_reset(m_screen, 1);
    applyColours();
    // While the item has no size, this sets only the font and the cell size; the grid keeps its
    // initial size until geometryChange() brings a usable one.
    updateFontMetrics();

    // Paste bytes go straight to the child without passing through libvterm's key encoding.
    m_pasteTransport =
        std::make_unique<PseudoTerminalInputTransport>([this](const QByteArray &bytes) { sendToChild(bytes); });
    makeInputPath({});
}

// The input path goes first because its callbacks use this view. The terminal is disconnected
// before it is destroyed, so a late received() or ended() cannot reach a half-destroyed view, and
// libvterm's memory is freed last.
TerminalEmulatorView::~TerminalEmulatorView()
{
    m_input.reset();
    if (m_terminal) {
        m_terminal->disconnect(this);
        m_terminal.reset();  // kills a child still running
    }
    vterm_free(m_vt);
}

// Replaces the terminal that startProcess() will use. After a successful start the call has no
// effect and the terminal passed in is destroyed.
void TerminalEmulatorView::setTerminal(std::unique_ptr<PseudoTerminal> terminal)
{
    if (m_started)
        return;
    m_terminal = std::move(terminal);
}

// Falls back to a ForkPtyTerminal when setTerminal() has supplied none.
PseudoTerminal &TerminalEmulatorView::ensureTerminal()
{
    if (!m_terminal)
        m_terminal = std::make_unique<ForkPtyTerminal>();
    return *m_terminal;
}

// Builds the list from nothing instead of copying the app's environment: apart from the entries
// set here, only the five names in the loop are taken over, and only if the app has them.
// Variables such as PATH are not passed on.
QStringList TerminalEmulatorView::standardEnvironment(const QString &terminalType, bool trueColor,
                                                      const QProcessEnvironment &app)
{
    QStringList env{QStringLiteral("TERM=") + terminalType};
    if (trueColor)
        env << QStringLiteral("COLORTERM=truecolor");
    env << QStringLiteral("LANG=en_US.UTF-8");
    for (const char *name : {"LOGNAME", "USER", "DISPLAY", "LC_TYPE", "HOME"}) {
        const QString key = QString::fromLatin1(name);
        if (app.contains(key))
            env << key + u'=' + app.value(key);
    }
    return env;
}

// Returns false and leaves the view unchanged when a process was started before, even if it has
// since ended. A failed start does not set m_started, so the caller may try again.
bool TerminalEmulatorView::startProcess(const QString &executable, const QStringList &arguments,
                                        const QStringList &environment, QString *error)
{
    if (m_started) {
        if (error)
            *error = QStringLiteral("a process has already been started in this terminal");
        return false;
    }
    PseudoTerminal &terminal = ensureTerminal();
    // Connected before the start, so that no early output is missed.
    connect(&terminal, &PseudoTerminal::received, this, &TerminalEmulatorView::received);
    connect(&terminal, &PseudoTerminal::exited, this, &TerminalEmulatorView::ended);
    PseudoTerminal::Launch launch;
    launch.program = executable;
    launch.arguments = arguments;
    launch.environment = environment;
    launch.columns = m_columns;
    launch.rows = m_rows;
    if (!terminal.start(launch, error)) {
        // Without this a second attempt on the same terminal would connect the signals twice, and
        // every byte would be fed to libvterm twice.
        terminal.disconnect(this);
        return false;
    }
    m_started = true;
    m_running = true;
    Q_EMIT runningChanged();
    return true;
}

// Only asks the terminal to end the child. m_running stays true until ended() is called.
void TerminalEmulatorView::terminateProcess()
{
    if (m_terminal && m_running)
        m_terminal->terminate();
}

qint64 TerminalEmulatorView::processId() const
{
    return m_terminal ? m_terminal->processId() : 0;
}

void TerminalEmulatorView::received(const QByteArray &bytes)
{
    // libvterm decodes a write's text on the stack: it is fed in slices.
    for (qsizetype at = 0; at < bytes.size(); at += inputSlice)
        vterm_input_write(m_vt, bytes.constData() + at, size_t(std::min(inputSlice, bytes.size() - at)));
    // Damage is merged, so without this flush the last changes could stay unpainted until more
    // output came.
    vterm_screen_flush_damage(m_screen);
}

// Only the first report counts. m_running is cleared before the signals, so a listener sees the
// view as stopped, and runningChanged comes before processExited.
void TerminalEmulatorView::ended(int exitCode, bool hasExitCode)
{
    if (!m_running)
        return;
    m_running = false;
    Q_EMIT runningChanged();
    Q_EMIT processExited(exitCode, hasExitCode);
}

void TerminalEmulatorView::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged(m_title);
}

// A size of zero or less is ignored. A new size changes the cell size and with it usually the
// grid, which the child is then told about.
void TerminalEmulatorView::setFontPixelSize(qreal size)
{
    if (size <= 0 || qFuzzyCompare(size, m_fontPixelSize))
        return;
    m_fontPixelSize = size;
    updateFontMetrics();
    Q_EMIT fontPixelSizeChanged();
}

void TerminalEmulatorView::setDarkAppearance(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    applyColours();
    Q_EMIT darkAppearanceChanged();
}

int TerminalEmulatorView::scrollbackLines() const
{
    return int(m_scrollback->lines.size());
}

// Offset 0 is the live screen and scrollbackLines() the oldest text. Requests are clamped, so
// callers may overshoot: with 100 lines, 130 becomes 100 and -24 becomes 0.
void TerminalEmulatorView::setScrollOffset(int lines)
{
    const int clamped = std::clamp(lines, 0, scrollbackLines());
    if (clamped == m_scrollOffset)
        return;
    m_scrollOffset = clamped;
    update();
    Q_EMIT scrollbackChanged();
}

// The default colours are kept twice: as QColor for painting and in libvterm for its own state.
void TerminalEmulatorView::applyColours()
{
    m_foreground = TerminalCanvasColors::resolve(TerminalCanvasColors::terminalForeground, m_dark);
    m_background = TerminalCanvasColors::resolve(TerminalCanvasColors::terminalBackground, m_dark);
    const VTermColor fg = vtermColour(TerminalCanvasColors::terminalForeground.resolve(m_dark));
    const VTermColor bg = vtermColour(TerminalCanvasColors::terminalBackground.resolve(m_dark));
    vterm_state_set_default_colors(m_state, &fg, &bg);
    const AnsiPalette &palette = AnsiPalette::adaptive();
    // The order is the ANSI one, 0 to 7 normal and 8 to 15 bright, because the array index is used
    // as libvterm's palette index. Cells that hold a palette index are resolved when painted, so
    // text already on screen changes with the theme.
    const AnsiThemedColor *colours[16] = {&palette.black,        &palette.red,         &palette.green,
                                          &palette.yellow,       &palette.blue,        &palette.magenta,
                                          &palette.cyan,         &palette.white,       &palette.brightBlack,
                                          &palette.brightRed,    &palette.brightGreen, &palette.brightYellow,
                                          &palette.brightBlue,   &palette.brightMagenta, &palette.brightCyan,
                                          &palette.brightWhite};
    for (int i = 0; i < 16; ++i) {
        const VTermColor colour = vtermColour(colours[i]->resolve(m_dark));
        vterm_state_set_palette_color(m_state, i, &colour);
    }
    update();
}

void TerminalEmulatorView::updateFontMetrics()
{
    m_font = AnsiCanvasFont::canvasFont(m_fontPixelSize);
    const QFontMetricsF metrics(m_font);
    // Every column gets the width of one 'M', which fits a fixed-width font. The lower bound of 1
    // keeps the divisions in resizeGrid() and cellAt() valid.
    m_cellWidth = std::max<qreal>(1.0, metrics.horizontalAdvance(QLatin1Char('M')));
    m_cellHeight = std::max<qreal>(1.0, std::ceil(metrics.height()));
    m_ascent = metrics.ascent();
    resizeGrid();
    update();
}

void TerminalEmulatorView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    resizeGrid();
}

// Fits the grid to the item and passes a change on to libvterm and the child. An item without a
// size is skipped, so the last usable grid stays.
void TerminalEmulatorView::resizeGrid()
{
    if (width() <= 0 || height() <= 0)
        return;
    // The scroller's width is always taken off, so the column count does not jump when the first
    // scrollback line appears. With a scroller of 10 and cells 8 wide, an 800 wide item gets 790 /
    // 8 = 98 columns.
    const int columns = std::max(2, int((width() - scrollerWidth) / m_cellWidth));
    const int rows = std::max(1, int(height() / m_cellHeight));
    if (columns == m_columns && rows == m_rows)
        return;
    m_columns = columns;
    m_rows = rows;
    vterm_set_size(m_vt, rows, columns);
    vterm_screen_flush_damage(m_screen);
    // A child that has not been started needs no call, since startProcess() passes the current
    // grid at launch.
    if (m_terminal && m_running)
        m_terminal->resize(columns, rows);
    update();
    Q_EMIT gridSizeChanged();
}

QSizeF TerminalEmulatorView::optimalSize() const
{
    return {m_columns * m_cellWidth + (scrollerVisible() ? scrollerWidth : 0.0), m_rows * m_cellHeight};
}

QRectF TerminalEmulatorView::scrollerRect() const
{
    return {width() - scrollerWidth, 0, scrollerWidth, height()};
}

// Reads the live screen whatever the scroll offset. Spaces at line ends and empty rows at the
// bottom are dropped, but inner empty rows stay: rows "a", "", "b", "" give "a", an empty line and
// "b".
QString TerminalEmulatorView::screenText() const
{
    QStringList lines;
    std::vector<uint32_t> chars(size_t(m_columns) * VTERM_MAX_CHARS_PER_CELL);
    for (int row = 0; row < m_rows; ++row) {
        const VTermRect rect{row, row + 1, 0, m_columns};
        const size_t n = vterm_screen_get_chars(m_screen, chars.data(), chars.size(), rect);
        QString line = QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.data()), qsizetype(n));
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        lines << line;
    }
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

void TerminalEmulatorView::paint(QPainter *painter)
{
    // Opaque painting is on, so the item has to cover its whole area itself.
    painter->fillRect(QRectF(0, 0, width(), height()), m_background);
    painter->setFont(m_font);
    for (int row = 0; row < m_rows; ++row)
        paintRow(painter, row, row * m_cellHeight);

    // The cursor belongs to the live screen and would mark the wrong row in a scrolled view.
    if (m_scrollOffset == 0 && m_cursorVisible && m_running) {
        const QRectF cursor(m_cursorColumn * m_cellWidth, m_cursorRow * m_cellHeight, m_cellWidth, m_cellHeight);
        if (hasActiveFocus()) {
            QColor block = m_foreground;
            block.setAlphaF(0.55f);
            painter->fillRect(cursor, block);
        } else {
            painter->setPen(QPen(m_foreground, 1));
            // The half-pixel inset keeps the one-pixel outline inside the cell.
            painter->drawRect(cursor.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }

    paintSelection(painter);

    if (scrollerVisible()) {
        const QRectF track = scrollerRect();
        const int lines = scrollbackLines();
        // The thumb shows the visible share of all lines, but is at least 20 high. With a track of
        // 400, 24 rows and 76 lines it is 96 high; its top is at 304 for offset 0 and at 0 for
        // offset 76. The next line divides by `lines`, so scrollerVisible() must be false while
        // the scrollback is empty.
        const qreal thumbHeight = std::max<qreal>(20, track.height() * m_rows / (m_rows + lines));
        const qreal thumbTop = (track.height() - thumbHeight) * (lines - m_scrollOffset) / lines;
        QColor thumb = m_foreground;
        thumb.setAlphaF(0.35f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(thumb);
        painter->drawRoundedRect(QRectF(track.x() + 2, thumbTop + 2, track.width() - 4, thumbHeight - 4), 3, 3);
    }
}

// Paints one row of the view. The first m_scrollOffset rows come from the end of the scrollback,
// the rest from the top of the live screen.
void TerminalEmulatorView::paintRow(QPainter *painter, int row, qreal y)
{
    std::vector<VTermScreenCell> cells;
    if (row < m_scrollOffset) {
        const auto &lines = m_scrollback->lines;
        cells = lines[lines.size() - size_t(m_scrollOffset) + size_t(row)];
    } else {
        cells.resize(size_t(m_columns));
        for (int col = 0; col < m_columns; ++col)
            vterm_screen_get_cell(m_screen, VTermPos{row - m_scrollOffset, col}, &cells[size_t(col)]);
    }
    // Default colours are answered with the view's own before any conversion. The colour is taken
    // by value because the conversion overwrites it.
    auto resolve = [this](VTermColor colour, bool foreground) {
        if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&colour))
            return m_foreground;
        if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&colour))
            return m_background;
        vterm_screen_convert_color_to_rgb(m_screen, &colour);
        return QColor(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
    };
    bool bold = false;
    bool italic = false;
    for (int col = 0; col < int(cells.size()) && col < m_columns;) {
        const VTermScreenCell &cell = cells[size_t(col)];
        // A wide character has width 2, so its right half is stepped over. The minimum of 1 makes
        // sure the loop moves on.
        const int span = std::max(1, int(cell.width));
        QColor fg = resolve(cell.fg, true);
        QColor bg = resolve(cell.bg, false);
        // Swapping after the defaults are resolved makes reversed plain text appear in the
        // background colour on the foreground colour.
        if (cell.attrs.reverse)
            std::swap(fg, bg);
        const QRectF box(col * m_cellWidth, y, span * m_cellWidth, m_cellHeight);
        if (bg != m_background)
            painter->fillRect(box, bg);
        // 0 is an empty cell and 0xFFFFFFFF the right half of a wide character; neither has text
        // to draw.
        if (cell.chars[0] != 0 && cell.chars[0] != 0xFFFFFFFFu) {
            int count = 0;
            // A cell may hold a base character with combining marks. A full array has no closing
            // 0, so the count is bounded too.
            while (count < VTERM_MAX_CHARS_PER_CELL && cell.chars[count] != 0)
                ++count;
            if (bool(cell.attrs.bold) != bold || bool(cell.attrs.italic) != italic) {
                bold = cell.attrs.bold;
                italic = cell.attrs.italic;
                QFont font = m_font;
                font.setBold(bold);
                font.setItalic(italic);
                painter->setFont(font);
            }
            painter->setPen(fg);
            painter->drawText(QPointF(box.x(), y + m_ascent),
                              QString::fromUcs4(reinterpret_cast<const char32_t *>(cell.chars), count));
        }
        if (cell.attrs.underline != VTERM_UNDERLINE_OFF) {
            painter->setPen(fg);
            painter->drawLine(QPointF(box.left(), y + m_ascent + 1.5), QPointF(box.right(), y + m_ascent + 1.5));
        }
        col += span;
    }
    // The next row begins with bold and italic false, so the plain font has to be set again.
    painter->setFont(m_font);
}

// The one way to the child for keys, pastes and libvterm's replies. Bytes are dropped while no
// process runs.
void TerminalEmulatorView::sendToChild(const QByteArray &bytes)
{
    if (!m_terminal || !m_running)
        return;
    m_terminal->write(bytes);
    if (m_typedNote)
        m_typedNote(bytes);
}

// After user input, drops the selection and returns to the live screen, so the effect of the input
// is in sight.
void TerminalEmulatorView::typed()
{
    clearSelection();
    setScrollOffset(0);
}

QPoint TerminalEmulatorView::cellAt(QPointF position) const
{
    const int column = std::clamp(int(position.x() / m_cellWidth), 0, m_columns - 1);
    const int row = std::clamp(int(position.y() / m_cellHeight), 0, m_rows - 1);
    return {column, scrollbackLines() - m_scrollOffset + row};
}

// `line` counts from the oldest scrollback line, with the screen rows following the scrollback;
// `toColumn` is exclusive. Columns past the end of a shortened line add nothing, and an unknown
// line gives an empty text.
QString TerminalEmulatorView::lineText(int line, int fromColumn, int toColumn) const
{
    std::vector<VTermScreenCell> cells;
    const int scrollback = scrollbackLines();
    if (line < 0 || line >= scrollback + m_rows)
        return {};
    if (line < scrollback) {
        cells = m_scrollback->lines[size_t(line)];
    } else {
        cells.resize(size_t(m_columns));
        for (int col = 0; col < m_columns; ++col)
            vterm_screen_get_cell(m_screen, VTermPos{line - scrollback, col}, &cells[size_t(col)]);
    }
    QString text;
    for (int col = std::max(0, fromColumn); col < std::min(toColumn, int(cells.size())); ++col) {
        const VTermScreenCell &cell = cells[size_t(col)];
        if (cell.chars[0] == 0xFFFFFFFFu)
            continue;  // the right half of a wide character
        if (cell.chars[0] == 0) {
            text += u' ';
            continue;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
            text += QString::fromUcs4(reinterpret_cast<const char32_t *>(&cell.chars[i]), 1);
    }
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

QString TerminalEmulatorView::selectedText() const
{
    if (!hasSelection())
        return {};
    // A drag may run upwards or to the left, so the two ends are put in reading order first.
    auto before = [](QPoint a, QPoint b) { return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x()); };
    const QPoint start = before(*m_selectionAnchor, m_selectionEnd) ? *m_selectionAnchor : m_selectionEnd;
    const QPoint end = before(*m_selectionAnchor, m_selectionEnd) ? m_selectionEnd : *m_selectionAnchor;
    QStringList lines;
    for (int line = start.y(); line <= end.y(); ++line) {
        const int from = line == start.y() ? start.x() : 0;
        const int to = line == end.y() ? end.x() + 1 : m_columns;
        lines << lineText(line, from, to);
    }
    return lines.join(u'\n');
}

void TerminalEmulatorView::copySelection() const
{
    const QString text = selectedText();
    // An empty selection leaves the clipboard's content as it is.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void TerminalEmulatorView::clearSelection()
{
    if (!m_selectionAnchor)
        return;
    // An empty anchor is what marks "no selection"; m_selectionEnd then has no meaning.
    m_selectionAnchor.reset();
    m_selecting = false;
    update();
}

// Lays a translucent highlight over the painted text, with the same line and column bounds as
// selectedText(). Full lines are marked across the grid even where they hold no text.
void TerminalEmulatorView::paintSelection(QPainter *painter)
{
    if (!hasSelection())
        return;
    auto before = [](QPoint a, QPoint b) { return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x()); };
    const QPoint start = before(*m_selectionAnchor, m_selectionEnd) ? *m_selectionAnchor : m_selectionEnd;
    const QPoint end = before(*m_selectionAnchor, m_selectionEnd) ? m_selectionEnd : *m_selectionAnchor;
    QColor highlight = m_foreground;
    highlight.setAlphaF(0.25f);
    // The line number shown in view row 0, as in cellAt().
    const int top = scrollbackLines() - m_scrollOffset;
    for (int row = 0; row < m_rows; ++row) {
        const int line = top + row;
        if (line < start.y() || line > end.y())
            continue;
        const int from = line == start.y() ? start.x() : 0;
        const int to = line == end.y() ? end.x() + 1 : m_columns;
        painter->fillRect(QRectF(from * m_cellWidth, row * m_cellHeight, (to - from) * m_cellWidth, m_cellHeight), highlight);
    }
}

void TerminalEmulatorView::sendText(const QString &text, int modifiers)
{
    // Whole code points are sent, so a character stored as a surrogate pair goes to libvterm in
    // one call.
    const QList<uint> codePoints = text.toUcs4();
    for (uint codePoint : codePoints)
        vterm_keyboard_unichar(m_vt, codePoint, VTermModifier(modifiers));
    typed();
}

// Builds the paste path anew, because the clipboard source is an option given at construction. The
// callbacks read m_running at each call, so the same path serves before, during and after the
// process.
void TerminalEmulatorView::makeInputPath(std::function<const QMimeData *(QClipboard::Mode)> source)
{
    TerminalInputPath::Target target;
    target.attached = [this] { return m_running; };
    target.attachGeneration = [] { return qint64(0); };
    target.transport = [this]() -> TerminalTransportClient * { return m_running ? m_pasteTransport.get() : nullptr; };
    target.holdMirrorAfterDisplacement = [] { return false; };
    TerminalInputPath::Options options;
    options.clipboardData = std::move(source);
    m_input = std::make_unique<TerminalInputPath>(std::move(target), std::move(options));
}

void TerminalEmulatorView::setClipboardSource(std::function<const QMimeData *(QClipboard::Mode)> source)
{
    makeInputPath(std::move(source));
}

bool TerminalEmulatorView::bracketedPasteRequested()
{
    // libvterm knows the mode but does not publish it: it writes the paste
    // prefix only while the mode is on.
    m_probedOutput.emplace();
    // The output callback runs inside this call, so the answer is complete when it returns. The
    // probe must be reset afterwards, or later keys would be collected instead of sent.
    vterm_keyboard_start_paste(m_vt);
    const bool requested = !m_probedOutput->isEmpty();
    m_probedOutput.reset();
    return requested;
}

void TerminalEmulatorView::paste(QClipboard::Mode mode)
{
    if (!m_running)
        return;
    // Asked again before each paste, since the child can switch the mode at any time.
    m_input->setBracketedPasteMode(bracketedPasteRequested());
    if (m_input->pasteFrom(mode))
        typed();
}

// The view's own shortcuts come first, so copying and scrolling still work after the process has
// ended. Then come special keys, Ctrl with a letter, printable text and Ctrl with other
// characters; whatever is left is ignored, so a parent item can have it.
void TerminalEmulatorView::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag would break the exact comparisons below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_V) {
        paste(QClipboard::Clipboard);
        event->accept();
        return;
    }
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_C) {
        copySelection();
        event->accept();
        return;
    }
    // Moves by one screenful. Without a visible scroller the key goes on to the child.
    if (modifiers == Qt::ShiftModifier && (key == Qt::Key_PageUp || key == Qt::Key_PageDown) && scrollerVisible()) {
        setScrollOffset(m_scrollOffset + (key == Qt::Key_PageUp ? m_rows : -m_rows));
        event->accept();
        return;
    }
    if (!m_running) {
        event->ignore();
        return;
    }
    int mods = vtermModifiers(modifiers);
    const VTermKey special = vtermKey(key);
    if (special != VTERM_KEY_NONE) {
        if (key == Qt::Key_Backtab)
            mods |= VTERM_MOD_SHIFT;
        vterm_keyboard_key(m_vt, special, VTermModifier(mods));
        typed();
        event->accept();
        return;
    }
    if ((modifiers & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) {
        // The key code is used because the event's text is already a control character here.
        // Ctrl+C goes as 'c' with Ctrl, and libvterm makes the byte 0x03 of it.
        vterm_keyboard_unichar(m_vt, uint32_t('a' + (key - Qt::Key_A)), VTermModifier(mods));
        typed();
        event->accept();
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.front().unicode() >= 0x20 && text.front().unicode() != 0x7F) {
        // The text already reflects Ctrl, so that modifier is taken out; Alt stays for libvterm to
        // encode.
        sendText(text, mods & ~VTERM_MOD_CTRL);
        event->accept();
        return;
    }
    if ((modifiers & Qt::ControlModifier) && key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
        vterm_keyboard_unichar(m_vt, uint32_t(key), VTermModifier(mods));
        typed();
        event->accept();
        return;
    }
    event->ignore();
}

// Only committed text reaches the child; text still being composed is not shown or sent.
void TerminalEmulatorView::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_running && !event->commitString().isEmpty())
        sendText(event->commitString(), VTERM_MOD_NONE);
    event->accept();
}

QVariant TerminalEmulatorView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // Lets the input method place its window at the terminal cursor.
        return QRectF(m_cursorColumn * m_cellWidth, m_cursorRow * m_cellHeight, m_cellWidth, m_cellHeight);
    case Qt::ImHints:
        return int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    default:
        return QQuickPaintedItem::inputMethodQuery(query);
    }
}

void TerminalEmulatorView::wheelEvent(QWheelEvent *event)
{
    // The view's own scrollback.
    const QPointF pixels = event->pixelDelta();
    // Exact pixel movement is preferred where the device gives it. Otherwise one wheel notch of
    // 120 means 3 lines, and a positive value goes back into the scrollback.
    const qreal lines = !pixels.isNull() ? pixels.y() / m_cellHeight : event->angleDelta().y() / 120.0 * 3.0;
    if (scrollerVisible())
        setScrollOffset(m_scrollOffset + int(std::lround(lines)));
    event->accept();
}

void TerminalEmulatorView::scrollerPress(qreal y)
{
    const int lines = scrollbackLines();
    if (lines == 0 || height() <= 0)
        return;
    const qreal fraction = std::clamp(y / height(), 0.0, 1.0);
    // The top of the track is the oldest text, so the fraction is inverted: y 100 of 400 with 80
    // lines gives 0.75 * 80 = offset 60.
    setScrollOffset(int(std::lround((1.0 - fraction) * lines)));
}

void TerminalEmulatorView::mousePressEvent(QMouseEvent *event)
{
    forceActiveFocus(Qt::MouseFocusReason);
    // Decided at the press: a drag that began on the scroller goes on scrolling when the pointer
    // leaves it, and never starts a selection.
    m_draggingScroller = scrollerVisible() && scrollerRect().contains(event->position());
    if (m_draggingScroller) {
        scrollerPress(event->position().y());
    } else if (event->button() == Qt::LeftButton) {
        m_selectionAnchor = cellAt(event->position());
        m_selectionEnd = *m_selectionAnchor;
        m_selecting = true;
        update();
    } else if (event->button() == Qt::MiddleButton) {
        paste(QClipboard::Selection);
    }
    event->accept();
}

void TerminalEmulatorView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_draggingScroller && scrollerVisible() && (event->buttons() & Qt::LeftButton))
        scrollerPress(event->position().y());
    else if (m_selecting && (event->buttons() & Qt::LeftButton)) {
        m_selectionEnd = cellAt(event->position());
        update();
    }
    event->accept();
}

void TerminalEmulatorView::mouseReleaseEvent(QMouseEvent *event)
{
    m_draggingScroller = false;
    if (m_selecting) {
        m_selecting = false;
        // A press that selected nothing drops its anchor. A real selection is also published for
        // middle-click pasting on platforms that have such a clipboard.
        if (!hasSelection())
            clearSelection();
        else if (QGuiApplication::clipboard()->supportsSelection())
            QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
    }
    event->accept();
}
