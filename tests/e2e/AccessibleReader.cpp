/*
 * Answers questions about a running app's accessibility tree, and presses its controls, by
 * blocking D-Bus calls. Requests to the app's objects go through call(), which turns a failure
 * into an empty list, so the readers above it return empty values instead of errors. walk() goes
 * down the tree using children() and the Showing state; findAll() collects matches from it, and
 * the lookups by role, name or description build on that. The waiting methods repeat such lookups
 * until a deadline passes. Nothing of the tree is cached: a Node is just an address, normally
 * obtained first from mainWindow(), and each question about it asks the app again.
 */
#include "AccessibleReader.h"

#include "support/TestTime.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>

namespace {

// How long one call may wait for the app: a press answers once its action ran,
// which takes longer in a sanitized build.
int callBoundMs()
{
    // This bounds a single D-Bus call, not a whole search: one walk makes several calls per
    // object, so it can outlast this time and also the caller's own bound, which is checked
    // between rounds.
    return TestTime::ms(3000);
}
// A bound on the walk, against a tree that never ends.
constexpr int maxDepth = 64;

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString actionInterface = QStringLiteral("org.a11y.atspi.Action");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// The path AT-SPI uses for a reference to no object. children() drops such entries and parent()
// takes one as the top of the tree.
const QString nullPath = QStringLiteral("/org/a11y/atspi/null");

// Roles a user operates: each needs a name.
const QSet<QString> &controlRoles()
{
    // Built once, on first use. The strings are compared exactly with what role() returns, so a
    // control whose toolkit reports another role name is not seen as a control until that name is
    // added here.
    static const QSet<QString> roles = {
        QStringLiteral("push button"), QStringLiteral("toggle button"), QStringLiteral("check box"),
        QStringLiteral("radio button"), QStringLiteral("combo box"), QStringLiteral("text"),
        QStringLiteral("password text"), QStringLiteral("entry"), QStringLiteral("spin button"),
        QStringLiteral("slider"), QStringLiteral("menu item"), QStringLiteral("check menu item"),
        QStringLiteral("link"), QStringLiteral("page tab"), QStringLiteral("switch"),
        QStringLiteral("button"),
    };
    return roles;
}

// Properties.Get wraps its result in a D-Bus variant, which Qt delivers as a QDBusVariant inside
// the QVariant. One layer is taken off; any other value passes through unchanged.
QVariant unwrap(const QVariant &value)
{
    if (value.canConvert<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

AccessibleReader::AccessibleReader(QDBusConnection bus) : m_bus(std::move(bus)) {}

QList<QVariant> AccessibleReader::call(const Node &node, const QString &interface, const QString &method,
                                       const QList<QVariant> &arguments) const
{
    // Blocks without running this process's event loop, which is why the polling loops below call
    // processEvents themselves. An error, a timeout and a reply without arguments all come back as
    // an empty list, so callers test for emptiness before they take the first argument.
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, callBoundMs());
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return reply.arguments();
}

// Gives none both when the object does not answer and when its width or height is zero or less, so
// a returned rectangle has a real area.
std::optional<QRect> AccessibleReader::extents(const Node &node) const
{
    // Coordinates of the screen (type 0).
    const QList<QVariant> reply =
        call(node, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {QVariant::fromValue(uint(0))});
    if (reply.isEmpty() || !reply.constFirst().canConvert<QDBusArgument>())
        return std::nullopt;
    // The argument must be const: on a const QDBusArgument, beginStructure() and the stream
    // operators read a received value, while the non-const overloads are for writing one.
    const QDBusArgument argument = reply.constFirst().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    argument.beginStructure();
    argument >> x >> y >> width >> height;
    argument.endStructure();
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return QRect(x, y, width, height);
}

// A failed read gives an invalid QVariant, which the callers' toString() and toInt() turn into an
// empty string or 0.
QVariant AccessibleReader::property(const Node &node, const QString &interface, const QString &name) const
{
    const QList<QVariant> reply = call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                       {interface, name});
    return reply.isEmpty() ? QVariant() : unwrap(reply.constFirst());
}

std::optional<AccessibleReader::Node> AccessibleReader::application(qint64 pid, std::chrono::milliseconds bound) const
{
    // The app coming up: as long as this machine takes now.
    const QDeadlineTimer deadline(TestTime::startUp(bound));
    // The body runs before the deadline is looked at, so even a bound of zero gets one full try.
    // The other polling loops here share this form.
    do {
        QDBusConnectionInterface *busInterface = m_bus.interface();
        const QStringList names = busInterface ? busInterface->registeredServiceNames().value() : QStringList();
        for (const QString &name : names) {
            // Names starting with a colon are the unique ones the bus gives each connection.
            // Well-known names are passed over, as they are only further names for such
            // connections. The process id is then what ties a connection to the app.
            if (!name.startsWith(QLatin1Char(':')) || busInterface->servicePid(name).value() != quint32(pid))
                continue;
            const Node root{name, rootPath};
            // On the bus and answering with its tree (its window is there).
            if (!children(root).isEmpty())
                return root;
        }
        // processEvents returns as soon as nothing is pending, so the 50 ms is an upper limit and
        // the sleep is what paces the loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

std::optional<AccessibleReader::Node> AccessibleReader::mainWindow(qint64 pid, std::chrono::milliseconds bound) const
{
    // The bound covers only the wait for the app. Once its root has children, the search for a
    // showing frame is made a single time, and none found means none returned.
    const std::optional<Node> root = application(pid, bound);
    if (!root)
        return std::nullopt;
    const QList<Node> windows =
        findAll(*root, [&](const Node &node) { return role(node) == QLatin1String("frame"); });
    return windows.isEmpty() ? std::nullopt : std::optional(windows.constFirst());
}

namespace {

// Presses the check box or tab `find` gives, then waits until it reads as checked:
// a busy app can drop a press, or still be building the button's row when it
// is looked for; a press is repeated only after the last one had 5 s to take.
bool pressUntilChecked(const AccessibleReader &reader, const std::function<std::optional<AccessibleReader::Node>()> &find,
                       std::chrono::milliseconds bound)
{
    // Each round looks the button up again, since a rebuilt row may have given it a new address.
    // The checked state is tested before another press goes out, so a press that took effect late
    // is not followed by a second one.
    const QDeadlineTimer deadline(TestTime::limit(bound));
    bool pressed = false;
    // Already expired, so the first press goes out as soon as the button is found.
    QDeadlineTimer pressAgain(0);
    do {
        if (const std::optional<AccessibleReader::Node> button = find()) {
            // Being checked counts only after a press of our own: a button that was already
            // checked at the start is still pressed once before this returns true.
            if (pressed && reader.has(*button, AccessibleReader::State::Checked))
                return true;
            // The 5 s pause starts only when press() reports success; a refused press is tried
            // again in the next round, about 100 ms later. If presses succeed but never take, they
            // go out at about 0, 5, 10 and 15 s of a 20 s limit, before any scaling by TestTime.
            if (pressAgain.hasExpired() && reader.press(*button)) {
                pressed = true;
                pressAgain.setRemainingTime(TestTime::ms(5000));
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}

} // namespace

bool AccessibleReader::openSurface(const Node &window, const QString &surfaceName, std::chrono::milliseconds bound) const
{
    // The bound is used in full twice, here for the rail and again for the pressing, so the whole
    // call can take about double.
    const std::optional<Node> rail = waitFor(window, QStringLiteral("tool bar"), QStringLiteral("Surface launcher"), bound);
    if (!rail)
        return false;
    return pressUntilChecked(*this, [&] { return find(*rail, QStringLiteral("check box"), surfaceName); }, bound);
}

bool AccessibleReader::openTab(const Node &window, const QString &tabList, const QString &tabName,
                               std::chrono::milliseconds bound) const
{
    // The tab list is looked up anew inside the callback, so there is no separate wait for it:
    // while it is missing the round simply finds no tab, and one bound covers both.
    return pressUntilChecked(*this, [&]() -> std::optional<Node> {
        const std::optional<Node> list = find(window, QStringLiteral("page tab list"), tabList);
        return list ? find(*list, QStringLiteral("page tab"), tabName) : std::nullopt;
    }, bound);
}

QList<AccessibleReader::Node> AccessibleReader::children(const Node &node) const
{
    const QList<QVariant> reply = call(node, accessibleInterface, QStringLiteral("GetChildren"));
    QList<Node> result;
    if (reply.isEmpty() || !reply.constFirst().canConvert<QDBusArgument>())
        return result;
    // The reply is an array of structures, each a bus name and an object path. The begin and end
    // calls must mirror that nesting, or the values after them are read from the wrong place.
    const QDBusArgument argument = reply.constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        // The child keeps the bus name from its own entry instead of the parent's, so later calls
        // go to the connection that really serves it.
        if (path.path() != nullPath)
            result.append(Node{service, path.path()});
    }
    argument.endArray();
    return result;
}

QString AccessibleReader::name(const Node &node) const
{
    return property(node, accessibleInterface, QStringLiteral("Name")).toString();
}

QString AccessibleReader::description(const Node &node) const
{
    return property(node, accessibleInterface, QStringLiteral("Description")).toString();
}

QString AccessibleReader::role(const Node &node) const
{
    const QList<QVariant> reply = call(node, accessibleInterface, QStringLiteral("GetRoleName"));
    return reply.isEmpty() ? QString() : reply.constFirst().toString();
}

// The state set arrives as two 32-bit words, low word first, and is joined so that bit n is state
// n. Checkable is 41, so it sits in bit 9 of the second word, and 9 + 32 = 41. No answer or fewer
// than two words gives 0, which makes a vanished object read as not showing.
quint64 AccessibleReader::states(const Node &node) const
{
    const QList<QVariant> reply = call(node, accessibleInterface, QStringLiteral("GetState"));
    if (reply.isEmpty())
        return 0;
    QList<uint> words;
    const QVariant &value = reply.constFirst();
    // The array may come still packed as a QDBusArgument or already converted to a list, so both
    // forms are read.
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument >> words;
    } else {
        words = value.value<QList<uint>>();
    }
    // The widening to quint64 has to come before the shift, as shifting a 32-bit value by 32 is
    // undefined.
    return words.size() < 2 ? 0 : (quint64(words.at(1)) << 32) | words.at(0);
}

bool AccessibleReader::has(const Node &node, State state) const
{
    return (states(node) >> int(state)) & 1;
}

// Positions in the list are the action numbers that DoAction expects, and act() relies on this. A
// name that cannot be read therefore keeps its place as an empty string: if the second of three
// fails, the third is still at index 2.
QStringList AccessibleReader::actions(const Node &node) const
{
    QStringList names;
    const int count = property(node, actionInterface, QStringLiteral("NActions")).toInt();
    for (int index = 0; index < count; ++index) {
        const QList<QVariant> reply = call(node, actionInterface, QStringLiteral("GetName"), {index});
        names.append(reply.isEmpty() ? QString() : reply.constFirst().toString());
    }
    return names;
}

// The name must match exactly, including case. False also covers a reply that did not arrive
// within the call's bound, so it does not prove that the action had no effect.
bool AccessibleReader::act(const Node &node, const QString &action) const
{
    const qsizetype index = actions(node).indexOf(action);
    if (index < 0)
        return false;
    // The index is narrowed to int because D-Bus matches argument types strictly and DoAction
    // takes a 32-bit integer.
    const QList<QVariant> reply = call(node, actionInterface, QStringLiteral("DoAction"), {int(index)});
    return !reply.isEmpty() && reply.constFirst().toBool();
}

QString AccessibleReader::text(const Node &node) const
{
    // An end offset of -1 stands for the end of the text, so the whole of it is returned.
    const QList<QVariant> reply = call(node, textInterface, QStringLiteral("GetText"), {0, -1});
    return reply.isEmpty() ? QString() : reply.constFirst().toString();
}

// Goes depth first and visits an object before its children, which gives the tree order that the
// callers' first and last matches depend on. The starting object is visited even if it is not
// showing, as an application root need not carry that state. Below it, a hidden object cuts off
// its whole subtree. Depths 0 to 64 are visited.
void AccessibleReader::walk(const Node &node, int depth, const std::function<void(const Node &, int)> &visit) const
{
    if (depth > maxDepth || (depth > 0 && !has(node, State::Showing)))
        return;
    visit(node, depth);
    for (const Node &child : children(node))
        walk(child, depth + 1, visit);
}

std::optional<AccessibleReader::Node> AccessibleReader::findByIdentifier(const Node &root, const QString &identifier) const
{
    const QList<Node> found = findAll(root, [&](const Node &n) { return description(n) == identifier; });
    return found.isEmpty() ? std::nullopt : std::optional(found.constFirst());
}

QList<AccessibleReader::Node> AccessibleReader::findAll(const Node &root,
                                                        const std::function<bool(const Node &)> &match) const
{
    // The walk always runs to its end, with no early stop at the first match, so a narrow root
    // makes a search much cheaper. The nodes returned may be gone by the time they are used.
    QList<Node> found;
    walk(root, 0, [&](const Node &node, int) {
        if (match(node))
            found.append(node);
    });
    return found;
}

std::optional<AccessibleReader::Node> AccessibleReader::find(const Node &root, const QString &roleName,
                                                             const QString &objectName) const
{
    // The role is compared first, so the name is requested only from objects whose role fits.
    const QList<Node> found =
        findAll(root, [&](const Node &node) { return role(node) == roleName && name(node) == objectName; });
    if (found.isEmpty())
        return std::nullopt;
    return found.constFirst();
}

std::optional<AccessibleReader::Node> AccessibleReader::waitFor(const Node &root, const QString &roleName,
                                                                const QString &objectName,
                                                                std::chrono::milliseconds bound) const
{
    return await(root, roleName, objectName, bound, false);
}

std::optional<AccessibleReader::Node> AccessibleReader::scrollTo(const Node &root, const QString &roleName,
                                                                 const QString &objectName,
                                                                 std::chrono::milliseconds bound) const
{
    return await(root, roleName, objectName, bound, true);
}

std::optional<AccessibleReader::Node> AccessibleReader::await(const Node &root, const QString &roleName,
                                                              const QString &objectName,
                                                              std::chrono::milliseconds bound, bool scrolling) const
{
    const QDeadlineTimer deadline(TestTime::limit(bound));
    do {
        if (std::optional<Node> node = find(root, roleName, objectName))
            return node;
        // Scrolls only after a search has failed, one step per bar and round, so the object is
        // looked for at each position. The steps go forward only: something lying before the
        // current position is not brought back. Results of act() are ignored, since a bar may not
        // offer this action.
        if (scrolling) {
            for (const Node &bar : findAll(root, [&](const Node &n) { return role(n) == QLatin1String("scroll bar"); }))
                act(bar, QStringLiteral("Increase"));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

std::optional<AccessibleReader::Node> AccessibleReader::paneRow(const Node &list, const QString &paneId) const
{
    return findByIdentifier(list, QStringLiteral("pane-row-primary-") + paneId);
}

std::optional<AccessibleReader::Node> AccessibleReader::paneGroupHeader(const Node &list, const QString &group) const
{
    const QList<Node> headers = findAll(list, [&](const Node &n) {
        // The comma ends the group's name in the header, so asking for "api" finds "api, …" but
        // not "api server, …".
        return role(n) == QLatin1String("push button") && name(n).startsWith(group + QLatin1Char(','));
    });
    return headers.isEmpty() ? std::nullopt : std::optional(headers.constFirst());
}

std::optional<AccessibleReader::Node> AccessibleReader::showPaneRow(const Node &list, const QString &paneId,
                                                                   const QString &group,
                                                                   std::chrono::milliseconds bound) const
{
    const QDeadlineTimer deadline(TestTime::limit(bound));
    do {
        // The row is looked for before the header is touched, so a group that already shows it is
        // left alone. After a header press the row is picked up by a later round.
        if (std::optional<Node> row = paneRow(list, paneId))
            return row;
        if (const std::optional<Node> header = paneGroupHeader(list, group)) {
            // Pressing a header toggles its group, so it is pressed only while it reads as
            // collapsed; a press without this check could close an open group again.
            if (name(*header).endsWith(QLatin1String("collapsed")))
                press(*header);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(200);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

bool AccessibleReader::pressPaneRow(const Node &list, const QString &paneId, const QString &group,
                                    std::chrono::milliseconds bound) const
{
    const QDeadlineTimer deadline(TestTime::limit(bound));
    // Each search gets only the time left over from the earlier ones. The row is looked up again
    // after a failed press because the list may have rebuilt it meanwhile. No row in the time left
    // ends the loop.
    while (const std::optional<Node> row = showPaneRow(list, paneId, group, std::chrono::milliseconds(deadline.remainingTime()))) {
        if (press(*row))
            return true;
        if (deadline.hasExpired())
            break;
        QThread::msleep(200);
    }
    return false;
}

bool AccessibleReader::showsText(const Node &root, const QString &wanted) const
{
    // Both comparisons are for the whole string, not a part of it, and the text is requested only
    // when the name differs.
    return !findAll(root, [&](const Node &node) { return name(node) == wanted || text(node) == wanted; }).isEmpty();
}

bool AccessibleReader::terminalHasKeyboard(const Node &root) const
{
    return !findAll(root, [&](const Node &node) {
                return (role(node) == QLatin1String("web document") || name(node) == QLatin1String("Terminal input"))
                    && has(node, State::Focused);
            }).isEmpty();
}

std::optional<AccessibleReader::Node> AccessibleReader::focusedControl(const Node &window) const
{
    const QList<Node> found = findAll(window, [&](const Node &node) {
        return has(node, State::Focused) && role(node) != QLatin1String("frame")
            && role(node) != QLatin1String("web document") && name(node) != QLatin1String("Terminal input");
    });
    // Containers can read as focused along with the control inside them. As the walk visits
    // parents before children, the last match on such a chain is the innermost one.
    return found.isEmpty() ? std::nullopt : std::optional(found.constLast());
}

std::optional<AccessibleReader::Node> AccessibleReader::parent(const Node &node) const
{
    const QVariant value = property(node, accessibleInterface, QStringLiteral("Parent"));
    if (!value.canConvert<QDBusArgument>())
        return std::nullopt;
    QString service;
    QDBusObjectPath path;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginStructure();
    argument >> service >> path;
    argument.endStructure();
    // The top of the tree has no parent object, which shows as an empty or null path. An object
    // that no longer answers has already returned none above.
    if (path.path().isEmpty() || path.path() == nullPath)
        return std::nullopt;
    return Node{service, path.path()};
}

// The node counts as lying under itself. Unlike the searches, this asks nothing about Showing, so
// it also works for a hidden node; a parent that cannot be read ends the climb with false.
bool AccessibleReader::holds(const Node &root, const Node &node) const
{
    // Up from the node, as bounded as a walk down.
    std::optional<Node> each = node;
    for (int depth = 0; each && depth <= maxDepth; ++depth, each = parent(*each)) {
        if (*each == root)
            return true;
    }
    return false;
}

bool AccessibleReader::isControl(const Node &node) const
{
    return controlRoles().contains(role(node));
}

QList<AccessibleReader::Node> AccessibleReader::unnamedControls(const Node &root) const
{
    QList<Node> found;
    walk(root, 0, [&](const Node &node, int) {
        // A name of blanks alone counts as missing. Returning here skips just this object; its
        // children are still visited.
        if (!isControl(node) || !name(node).trimmed().isEmpty())
            return;
        // A combo box's own field is named by the combo box.
        const std::optional<Node> holder = parent(node);
        // Only the direct parent is looked at, so a field nested deeper in a combo box is still
        // listed.
        if (holder && role(*holder) == QLatin1String("combo box"))
            return;
        found.append(node);
    });
    return found;
}

// A focused button could read: push button "Save" focused {saveButton} [Press]. Parts with nothing
// to show are left out.
QString AccessibleReader::describe(const Node &node) const
{
    QString line = role(node) + QStringLiteral(" \"") + name(node) + QLatin1Char('"');
    // Read once for all the flags, since each has() would be another call to the app and the
    // states could change between them.
    const quint64 bits = states(node);
    const auto flag = [&](State state, const char *label) {
        if ((bits >> int(state)) & 1)
            line += QLatin1Char(' ') + QLatin1String(label);
    };
    flag(State::Checkable, "checkable");
    flag(State::Checked, "checked");
    flag(State::Focused, "focused");
    flag(State::Selected, "selected");
    // Shown when the Enabled bit is absent, so an object that vanished during the dump, whose
    // states read as 0, also appears as disabled.
    if (!((bits >> int(State::Enabled)) & 1))
        line += QStringLiteral(" disabled");
    const QString about = description(node);
    if (!about.isEmpty())
        line += QStringLiteral(" {") + about + QLatin1Char('}');
    const QStringList names = actions(node);
    if (!names.isEmpty())
        line += QStringLiteral(" [") + names.join(QLatin1Char(',')) + QLatin1Char(']');
    return line;
}

QString AccessibleReader::dump(const Node &root) const
{
    QString out;
    walk(root, 0, [&](const Node &node, int depth) {
        // Two spaces per level, so an object at depth 3 starts after six.
        out += QString(depth * 2, QLatin1Char(' ')) + describe(node) + QLatin1Char('\n');
    });
    return out;
}

QString reportToFile(const std::optional<AccessibleReader> &reader, const AccessibleReader::Node &window,
                     const QString &fileName, const QString &appReport)
{
    // The variable picks the folder, and the system's temporary folder serves when it is not set.
    const QString path = qEnvironmentVariable("VORLIX_TEST_OUTPUT_DIR", QDir::tempPath()) + QLatin1Char('/') + fileName;
    QFile file(path);
    // Opening for writing empties an existing file, so reports sharing a file name replace one
    // another. Without a reader the file holds the app's report alone.
    if (file.open(QIODevice::WriteOnly))
        file.write(((reader ? reader->dump(window) : QString()) + appReport).toUtf8());
    return QStringLiteral("tree in ") + path + QLatin1Char('\n') + appReport;
}
