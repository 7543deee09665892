/*
 * Starts a private desktop for a test and drives it with keys, drags and screen shots. The order
 * of start() matters: the launcher needs the display number found by startXServer() and the
 * address of the session bus. That display also feeds applyTo(), xdotool() and grab(), so they are
 * of use only after a successful start. D-Bus connections are kept in Qt's table under
 * m_connectionName, which is how accessibilityBus() finds its connection and the destructor drops
 * it. Both child processes lead their own process groups, so endGroup() can also end what they
 * started.
 */
#include "AccessibilityDesktop.h"

#include "support/TestTime.h"

#include <xcb/xcb.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

// Each piece of the desktop comes up within this, grown with the machine's pace.
int startBoundMs()
{
    return int(TestTime::startUp(std::chrono::milliseconds(15000)).count());
}
constexpr int endBoundMs = 5000;
// Bounds a single GetAddress call, so that one silent call does not use up the whole start-up
// time.
constexpr int busCallMs = 2000;

// The launcher normally lives outside PATH, so the usual install folders are tried before the PATH
// search. Empty when none has it.
QString launcherPath()
{
    for (const char *candidate : {"/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"}) {
        if (QFileInfo(QString::fromLatin1(candidate)).isExecutable())
            return QString::fromLatin1(candidate);
    }
    return QStandardPaths::findExecutable(QStringLiteral("at-spi-bus-launcher"));
}

// Qt's connection names are shared across the process, so each desktop takes a new number:
// "vorlix-a11y-1", then "vorlix-a11y-2".
int connectionCounter = 0;

} // namespace

AccessibilityDesktop::AccessibilityDesktop(const QString &logFolder)
    : m_logFolder(logFolder), m_connectionName(QStringLiteral("vorlix-a11y-%1").arg(++connectionCounter))
{
}

AccessibilityDesktop::~AccessibilityDesktop()
{
    // Qt holds named connections until they are disconnected by name, so they go before the
    // processes behind them. The launcher ends before the X server it was given as display;
    // m_sessionBus, a member, is destroyed only after this body.
    QDBusConnection::disconnectFromBus(m_connectionName);
    QDBusConnection::disconnectFromBus(m_connectionName + QStringLiteral("-session"));
    endGroup(m_launcher);
    endGroup(m_xServer);
}

bool AccessibilityDesktop::start(QString *why)
{
    // The && chain stops at the first piece that fails, so *why keeps that piece's reason and
    // later pieces are not started.
    return startXServer(why) && m_sessionBus.start(why) && startAccessibilityBus(why);
}

bool AccessibilityDesktop::startXServer(QString *why)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        *why = QStringLiteral("Xvfb is not installed (Debian package xvfb)");
        return false;
    }
    // The server picks a free display and writes its number to its output.
    const QString numberFile = m_logFolder + QStringLiteral("/xvfb-display");
    m_xServer.setStandardInputFile(QProcess::nullDevice());
    // Standard output goes to a file that can be polled. QProcess truncates it on start, so a
    // number from an earlier run is not picked up.
    m_xServer.setStandardOutputFile(numberFile);
    m_xServer.setStandardErrorFile(m_logFolder + QStringLiteral("/xvfb.log"));
    // Runs in the child before exec. With setpgid(0, 0) the child's pid becomes its group id,
    // which endGroup() relies on.
    m_xServer.setChildProcessModifier([] { ::setpgid(0, 0); });
    // "-displayfd 1" sends the chosen number to standard output. The screen argument reads
    // "1280x900x24" by default, and grab() accepts only that depth of 24.
    m_xServer.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("%1x%2x24").arg(m_screenSize.width()).arg(m_screenSize.height())});
    if (!m_xServer.waitForStarted(startBoundMs())) {
        *why = QStringLiteral("Xvfb did not start: ") + m_xServer.errorString();
        return false;
    }
    const QDeadlineTimer deadline(startBoundMs());
    // A server that exits ends the wait at once instead of using up the deadline.
    while (!deadline.hasExpired() && m_xServer.state() == QProcess::Running) {
        QFile file(numberFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            bool ok = false;
            const int number = text.trimmed().toInt(&ok);
            // The newline shows the number is complete: display 12 caught halfway would read as
            // "1", while "12\n" gives ":12".
            if (text.endsWith('\n') && ok) {
                m_display = QStringLiteral(":%1").arg(number);
                return true;
            }
        }
        QThread::msleep(50);
    }
    *why = QStringLiteral("Xvfb named no display");
    return false;
}

bool AccessibilityDesktop::startAccessibilityBus(QString *why)
{
    const QString launcher = launcherPath();
    if (launcher.isEmpty()) {
        *why = QStringLiteral("at-spi-bus-launcher is not installed (Debian package at-spi2-core)");
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionBus.address());
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    m_launcher.setProcessEnvironment(environment);
    m_launcher.setStandardInputFile(QProcess::nullDevice());
    // Merged, so the launcher's errors land in the same log file as its output.
    m_launcher.setProcessChannelMode(QProcess::MergedChannels);
    m_launcher.setStandardOutputFile(m_logFolder + QStringLiteral("/at-spi-bus-launcher.log"));
    // Its own process group: the accessibility bus and the registry it starts
    // end with it.
    m_launcher.setChildProcessModifier([] { ::setpgid(0, 0); });
    m_launcher.start(launcher, {QStringLiteral("--launch-immediately")});
    if (!m_launcher.waitForStarted(startBoundMs())) {
        *why = QStringLiteral("at-spi-bus-launcher did not start: ") + m_launcher.errorString();
        return false;
    }

    // A second connection, with its own "-session" name, used to ask the launcher for the
    // accessibility bus's address.
    QDBusConnection session =
        QDBusConnection::connectToBus(m_sessionBus.address(), m_connectionName + QStringLiteral("-session"));
    if (!session.isConnected()) {
        *why = QStringLiteral("the private session bus refused a connection");
        return false;
    }
    const QDeadlineTimer deadline(startBoundMs());
    // Until the launcher has claimed org.a11y.Bus the call returns an error, and the loop tries
    // again. The deadline is checked between calls, so the wait can overrun by about one call.
    while (!deadline.hasExpired() && m_launcher.state() == QProcess::Running) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage reply = session.call(call, QDBus::Block, busCallMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            m_accessibilityAddress = reply.arguments().constFirst().toString();
            if (!m_accessibilityAddress.isEmpty())
                break;
        }
        // The blocking call does not run the event loop, so pending Qt events get their turn here.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    // Covers both ways out of the loop without an address: the deadline passed or the launcher
    // exited.
    if (m_accessibilityAddress.isEmpty()) {
        *why = QStringLiteral("the accessibility bus gave no address");
        return false;
    }
    if (!accessibilityBus().isConnected()) {
        // The returned object can be dropped, because connectToBus() registers the connection
        // under its name and accessibilityBus() looks it up there.
        QDBusConnection::connectToBus(m_accessibilityAddress, m_connectionName);
        if (!accessibilityBus().isConnected()) {
            *why = QStringLiteral("the accessibility bus refused a connection");
            return false;
        }
    }
    return true;
}

void AccessibilityDesktop::applyTo(QProcessEnvironment &environment) const
{
    // These replace whatever the caller's environment inherited from the real desktop.
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionBus.address());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Keeps Qt's accessibility bridge on without a screen reader having to be announced first.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    // An inherited Wayland display or accessibility bus address could lead the app to the
    // surrounding desktop instead of this one.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
}

QString AccessibilityDesktop::xdotool(const QStringList &arguments) const
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (program.isEmpty())
        return {};
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Also false when the program could not be started. The exit code is not examined, so callers
    // judge by the output alone.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    process.readAllStandardError();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QImage AccessibilityDesktop::grab(const QRect &area) const
{
    if (area.isEmpty())
        return {};
    xcb_connection_t *connection = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    // xcb reports a failed connection through its error state, and even such a connection has to
    // be released with xcb_disconnect().
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return {};
    }
    QImage image;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // The X protocol carries 16-bit coordinates. The server refuses an area reaching beyond the
    // screen, which gives no reply and so a null image.
    xcb_get_image_reply_t *reply = screen
        ? xcb_get_image_reply(connection,
                              xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(area.x()),
                                            int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
                              nullptr)
        : nullptr;
    // A 24-bit screen holds 32 bits a pixel, blue first.
    if (reply && reply->depth == 24
        && xcb_get_image_data_length(reply) == area.width() * area.height() * 4) {
        // The QImage only wraps the reply's memory, so copy() must come before the reply is freed.
        // For 100 × 50 pixels the length check expects 20,000 bytes.
        image = QImage(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32).copy();
    }
    std::free(reply);
    xcb_disconnect(connection);
    return image;
}

QDBusConnection AccessibilityDesktop::accessibilityBus() const { return QDBusConnection(m_connectionName); }

void AccessibilityDesktop::endGroup(QProcess &process)
{
    // Also needed for a process that was never started: its pid is 0, and kill(-0) would signal
    // the test's own group.
    if (process.state() == QProcess::NotRunning)
        return;
    // Taken before waiting, since processId() returns 0 once the process has ended and the last
    // kill still needs the group.
    const pid_t group = pid_t(process.processId());
    ::kill(-group, SIGTERM);
    // SIGTERM gets five seconds, then SIGKILL up to five more, so one group can take about ten
    // seconds to end.
    if (!process.waitForFinished(endBoundMs)) {
        ::kill(-group, SIGKILL);
        process.waitForFinished(endBoundMs);
    }
    // Whatever of the group is left behind the leader.
    ::kill(-group, SIGKILL);
}

bool AccessibilityDesktop::pressKeys(qint64 pid, const QString &keys) const
{
    // xdotool prints one window id per line. No output, whether from no match or a missing
    // xdotool, gives an empty list and thus false.
    const QStringList windows = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                         QString::number(pid)})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (windows.isEmpty())
        return false;
    // The keys are sent without a window id and go to whatever has the focus, so the focus must
    // have arrived first. windowfocus sets it directly and needs no window manager; none is
    // started here.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows.constLast()});
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    // True means a window was found, not that the keys had an effect.
    return true;
}

bool AccessibilityDesktop::resizeWindow(qint64 pid, const QSize &size) const
{
    const QStringList windows = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                         QString::number(pid)})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (windows.isEmpty())
        return false;
    // Waits for the new size before moving, within xdotool()'s own time limit.
    xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), windows.constLast(), QString::number(size.width()),
             QString::number(size.height())});
    // Wholly on the screen.
    xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), windows.constLast(), QStringLiteral("0"),
             QStringLiteral("0")});
    return true;
}

void AccessibilityDesktop::drag(const QPoint &from, const QPoint &to) const
{
    // The whole drag is one chained xdotool command, so its timing does not depend on starting a
    // process for each step.
    QStringList steps{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                      QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int step = 1; step <= 10; ++step) {
        // Multiplying before dividing lands the last step exactly on the target: from x 100 to 150
        // the steps are 105, 110 and so on up to 150.
        const QPoint at = from + (to - from) * step / 10;
        // The pauses let the app see separate movements; ten of them add half a second, well
        // inside xdotool()'s ten-second limit.
        steps << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove") << QString::number(at.x())
              << QString::number(at.y());
    }
    steps << QStringLiteral("mouseup") << QStringLiteral("1");
    xdotool(steps);
}
