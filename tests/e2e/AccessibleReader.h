#pragma once

// Reads one app's accessibility tree over the AT-SPI bus as a screen reader
// does: objects by role and name, their states, texts and actions; presses
// (the Action interface's "Press"); dumps. Every call is bounded; an object
// that went away reads as empty.

#include <QDBusConnection>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class AccessibleReader {
public:
    // One accessible object: the bus name of its app and its object path.
    struct Node {
        QString service;
        QString path;
        bool operator==(const Node &) const = default;
    };

    // AT-SPI states the tests read (numbers of AtspiStateType).
    enum class State {
        Checked = 4,
        Enabled = 8,
        Focusable = 11,
        Focused = 12,
        Selected = 23,
        Sensitive = 24,
        Showing = 25,
        Visible = 30,
        Checkable = 41,
    };

    explicit AccessibleReader(QDBusConnection bus);

    // The root of the app that runs as process `pid`, once it is on the bus
    // (`bound` grows with the machine's pace: TestTime::startUp).
    std::optional<Node> application(qint64 pid, std::chrono::milliseconds bound) const;
    // The first window ("frame") of that app, once it is on the bus.
    std::optional<Node> mainWindow(qint64 pid, std::chrono::milliseconds bound) const;
    // Presses the navigation rail's button of a surface ("Live Terminal", …)
    // in `window` until it reads as checked; false when the rail or the
    // button did not show, or the surface did not open, in time.
    bool openSurface(const Node &window, const QString &surfaceName, std::chrono::milliseconds bound) const;
    // The same for the tab `tabName` of the tab list named `tabList` (a
    // page's tabs, e.g. the "Settings" page's), once the list shows.
    bool openTab(const Node &window, const QString &tabList, const QString &tabName,
                 std::chrono::milliseconds bound) const;

    QList<Node> children(const Node &node) const;
    QString name(const Node &node) const;
    QString description(const Node &node) const;
    // The role's AT-SPI name: "push button", "label", "toggle button", …
    QString role(const Node &node) const;
    bool has(const Node &node, State state) const;
    QStringList actions(const Node &node) const;
    // The text of an object with the Text interface (labels, fields).
    QString text(const Node &node) const;
    // Runs the named action ("Press" for buttons); false when the object has
    // no such action or refused it.
    bool act(const Node &node, const QString &action) const;
    bool press(const Node &node) const { return act(node, QStringLiteral("Press")); }

    // Every object under `root` (itself included) for which `match` holds,
    // in tree order. Only showing objects and their subtrees are walked.
    QList<Node> findAll(const Node &root, const std::function<bool(const Node &)> &match) const;
    std::optional<Node> find(const Node &root, const QString &role, const QString &name) const;
    // The first object under `root` whose description is `identifier` (the
    // objectName a run with VORLIX_ACCESSIBILITY_IDENTIFIERS=1 publishes).
    std::optional<Node> findByIdentifier(const Node &root, const QString &identifier) const;
    // Waits (running the event loop) until an object of that role and name
    // shows under `root`.
    std::optional<Node> waitFor(const Node &root, const QString &role, const QString &name,
                                std::chrono::milliseconds bound) const;
    // The same, scrolling every scroll bar under `root` on, as a screen reader
    // user does, while the object is not in sight.
    std::optional<Node> scrollTo(const Node &root, const QString &role, const QString &name,
                                 std::chrono::milliseconds bound) const;
    // The Live Terminal's pane list: the row of `paneId` (published as
    // "pane-row-primary-<id>") and the header of the group `group` (named
    // "<group>, …").
    std::optional<Node> paneRow(const Node &list, const QString &paneId) const;
    std::optional<Node> paneGroupHeader(const Node &list, const QString &group) const;
    // The row of `paneId`, opening its group while it is closed; looks again
    // until `bound` while the list loads, rebuilds its rows or closes the
    // group again (an agent waiting on the user opens its own).
    std::optional<Node> showPaneRow(const Node &list, const QString &paneId, const QString &group,
                                    std::chrono::milliseconds bound) const;
    // Presses that row, looking again the same way.
    bool pressPaneRow(const Node &list, const QString &paneId, const QString &group,
                      std::chrono::milliseconds bound) const;
    // Whether some showing object under `root` has that name, or that text.
    bool showsText(const Node &root, const QString &text) const;
    // Whether the live terminal under `root` has the keyboard: its page, or
    // the terminal's own input inside it, is focused.
    bool terminalHasKeyboard(const Node &root) const;
    // The control under `window` that has the keyboard (the last the tree
    // shows focused), the window itself and the terminal's page and input
    // aside; none when the bus shows none.
    std::optional<Node> focusedControl(const Node &window) const;
    // Whether `node` lies under `root`.
    bool holds(const Node &root, const Node &node) const;
    // Where the node is on the screen (its AT-SPI extents), or none.
    std::optional<QRect> extents(const Node &node) const;

    // Whether `node` is a control a user operates (a button, toggle, field,
    // link, …) by its role.
    bool isControl(const Node &node) const;
    // Showing controls (buttons, toggles, fields, links, …) without a name;
    // a combo box names its own field.
    QList<Node> unnamedControls(const Node &root) const;

    // One line per showing object: role, name in quotes, the states that
    // matter and the description in braces, indented by depth.
    QString dump(const Node &root) const;
    QString describe(const Node &node) const;

private:
    std::optional<Node> await(const Node &root, const QString &role, const QString &name,
                              std::chrono::milliseconds bound, bool scrolling) const;
    QVariant property(const Node &node, const QString &interface, const QString &name) const;
    QList<QVariant> call(const Node &node, const QString &interface, const QString &method,
                         const QList<QVariant> &arguments = {}) const;
    quint64 states(const Node &node) const;
    // The object holding `node` in the tree, or none at the top.
    std::optional<Node> parent(const Node &node) const;
    void walk(const Node &node, int depth, const std::function<void(const Node &, int)> &visit) const;

    QDBusConnection m_bus;
};

// A failure's report: the tree under `window` (when there is a reader) and
// `appReport` go to `fileName` in the test output folder, as a failure's
// message is cut short; returns where they went, then `appReport`.
QString reportToFile(const std::optional<AccessibleReader> &reader, const AccessibleReader::Node &window,
                     const QString &fileName, const QString &appReport);

