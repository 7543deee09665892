#include "AppFixture.h"

#include <QPointer>

#include <algorithm>

#include "support/TempHome.h"

#include "support/QmlRenderer.h"
#include "support/RealTimePointer.h"
#include "support/TestWait.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Panes/PaneListStore.h>
#include <TerminalViewerCore/PaneSidebarRules.h>
#include <UiKit/ControlAccessible.h>
#include <UiKit/ThemeManager.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUrl>

namespace {

// Whether a HeldPlace guards the item: one sits in it or in an item it sits in.
bool heldInPlace(QQuickItem *target)
{
    for (QQuickItem *each = target; each; each = each->parentItem()) {
        const QObjectList children = each->children();
        if (std::any_of(children.cbegin(), children.cend(),
                        [](const QObject *child) { return child->inherits("HeldPlace"); }))
            return true;
    }
    return false;
}

// Waits until `target` stays where it is for a few frames (rows slide in).
bool waitUntilStill(QQuickItem *target)
{
    QPointer<QQuickItem> watched(target);
    QPointF last(-1e9, -1e9);
    int still = 0;
    return TestWait::until(
        [&] {
            if (!watched)
                return false;
            const QPointF now = watched->mapToScene(QPointF());
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 3;
        },
        5000);
}

} // namespace

AppFixture::AppFixture() : AppFixture(Options{}) {}

AppFixture::AppFixture(Options options) : m_options(std::move(options)) {}

AppFixture::~AppFixture()
{
    // The window goes before the stores it shows, the stores before the engine.
    if (m_context && m_context->mainWindow.window())
        m_context->mainWindow.window()->hide();
    if (m_context)
        m_context->liveTerminalModel.stop();
    m_context.reset();
    m_content.reset();
    m_engine.reset();
}

bool AppFixture::start(QString *why)
{
    if (m_options.installTool) {
        const QString bin = qEnvironmentVariable("VORLIX_HOME") + QStringLiteral("/bin");
        QFile::remove(bin + QStringLiteral("/vorlix"));
        if (!QDir().mkpath(bin) || !QFile::copy(DaemonFixture::binary(), bin + QStringLiteral("/vorlix"))) {
            *why = QStringLiteral("the daemon's tool could not be installed in the home folder");
            return false;
        }
    }
    if (DaemonFixture::binary().isEmpty()) {
        *why = QStringLiteral("VORLIX_DAEMON_BIN must name the built vorlix");
        return false;
    }
    if (m_options.startDaemon && !startDaemon()) {
        *why = QStringLiteral("the reference daemon did not start:\n") + m_daemon.fixture().log();
        return false;
    }
    if (m_options.relay && !m_relay.start()) {
        *why = QStringLiteral("the relay peer did not start");
        return false;
    }

    // The app's update check reads its catalogue on the relay peer, or on the
    // home's loopback address nobody serves.
    if (m_options.relay)
        TempHome::current()->unsetEnv("VORLIX_UPDATE_URL_OVERRIDE");
    else
        TempHome::current()->setEnv("VORLIX_UPDATE_URL_OVERRIDE", QString::fromLatin1(TempHome::noUpdateCatalogue));

    // Controls read to assistive technologies as in the app.
    ControlAccessible::installFactory();
    AppContext::Options options;
    options.startup = m_options.startup;
    options.urlOpener = &m_browser;
    options.fileOpener = &m_files;
    options.fileRevealer = &m_fileManager;
    options.inboxLive = m_options.inboxLive;
    options.openSampleRandom = m_options.openSampleRandom;
    options.daemonTool = m_options.daemonTool;
    options.skillsTiming = m_options.skillsTiming;
    m_context = std::make_unique<AppContext>(options);
    if (m_options.relay && !m_context->relaySettings.applyCustomEndpoint(m_relay.baseUrl().toString())) {
        *why = QStringLiteral("the relay peer's address was refused as the custom relay");
        return false;
    }

    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_context->provideTo(*m_engine);
    m_content = std::make_unique<QQmlComponent>(m_engine.get(),
                                                QUrl(QStringLiteral("qrc:/Vorlix/Shell/MainWindowView.qml")));
    if (m_content->isError()) {
        *why = m_content->errorString();
        return false;
    }
    m_context->mainWindow.configure(m_content.get(), m_context->mainWindowStores());
    if (m_options.startup == StatusPoller::Startup::Automatic)
        m_context->start();
    return true;
}

bool AppFixture::startDaemon()
{
    if (!m_daemonStarted) {
        m_daemonStarted = true;
        return m_daemon.start(m_options.daemonEnvironment);
    }
    return m_daemon.fixture().start(QStringList{QStringLiteral("VORLIX_DAEMON_TEST_HOOKS=1")}
                                    + m_options.daemonEnvironment);
}

bool AppFixture::showMainWindow()
{
    m_context->navigator.showMainWindow();
    QQuickWindow *shown = window();
    if (!shown)
        return false;
    if (m_options.windowSize.isValid())
        shown->resize(m_options.windowSize);
    if (!QTest::qWaitForWindowExposed(shown))
        return false;
    shown->requestActivate();
    if (!QTest::qWaitForWindowActive(shown))
        return false;
    // The page is made right after the window's first frame.
    QQuickItem *view = item(QStringLiteral("mainWindowView"));
    return view && TestWait::until([view] { return !view->property("holdsPage").toBool(); });
}

void AppFixture::showSurface(const QString &surfaceId)
{
    m_context->navigator.showSurface(surfaceId);
}

void AppFixture::closeMainWindow()
{
    if (QQuickWindow *shown = window())
        shown->close();
}

QQuickWindow *AppFixture::window() const
{
    return m_context ? m_context->mainWindow.window() : nullptr;
}

QQuickItem *AppFixture::item(const QString &name) const
{
    QQuickWindow *shown = window();
    return shown ? QmlRenderer::findItem(shown->contentItem(), name) : nullptr;
}

namespace {

// Scrolls every page that holds `target` until it is in view, as a user
// scrolls to what they click.
void bringIntoView(QQuickItem *target)
{
    for (QQuickItem *page = target->parentItem(); page; page = page->parentItem()) {
        if (!page->inherits("QQuickFlickable"))
            continue;
        auto *content = page->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        const double top = target->mapToItem(content, QPointF(0, 0)).y();
        const double shownFrom = page->property("contentY").toDouble();
        if (top >= shownFrom && top + target->height() <= shownFrom + page->height())
            continue;
        const double most = std::max(0.0, page->property("contentHeight").toDouble() - page->height());
        page->setProperty("contentY", std::clamp(top - 40.0, 0.0, most));
    }
}

} // namespace

void AppFixture::click(QQuickItem *target)
{
    if (!target || !window())
        return;
    bringIntoView(target);
    // As a user does: once it holds still (a sheet still entering moves).
    const QPointer<QQuickItem> guard(target);
    const auto where = [target] { return target->mapRectToScene(QRectF(0, 0, target->width(), target->height())); };
    QRectF last = where();
    for (int look = 0; look < 40 && guard; ++look) {
        TestWait::run(50);
        if (!guard)
            return;
        const QRectF now = where();
        if (now == last)
            break;
        last = now;
    }
    if (!guard)
        return;
    const QPoint centre = last.center().toPoint();
    if (!heldInPlace(target)) {
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre);
        return;
    }
    // A control guarded against presses on rows that came under a still
    // pointer, or where another one just acted, takes the press of a user
    // who moved onto it, stamped as a window system stamps it.
    RealTimePointer::moveOnto(window(), centre);
    RealTimePointer::click(window(), centre);
}

void AppFixture::type(const QString &text)
{
    if (!window())
        return;
    for (const char key : text.toLatin1())
        QTest::keyClick(window(), key);
}

void AppFixture::setDarkAppearance(bool dark)
{
    ThemeManager::shared()->setPreference(dark ? AppearancePreference::Dark : AppearancePreference::Light);
}

void AppFixture::storeRawMode(bool raw)
{
    DesktopIsolation::defaults().setValue(QString::fromLatin1(TerminalViewerWindowStore::rawModeKey), raw);
}

bool AppFixture::render(const QString &name)
{
    bool grabbed = true;
    for (const bool dark : {false, true}) {
        setDarkAppearance(dark);
        // Colour transitions end (the window's other motion too).
        (void)QmlRenderer::waitUntilStill(window(), 3000);
        const QImage image = QmlRenderer::grab(window());
        grabbed = grabbed && !image.isNull();
        QmlRenderer::saveToTestOutput(image, name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
    }
    setDarkAppearance(false);
    return grabbed;
}

QStringList AppFixture::sidebarGroupIds() const
{
    QStringList ids;
    const PaneSidebarModel &sidebar = *m_context->liveTerminal.sidebar();
    for (int i = 0; i < sidebar.rowCount(); ++i) {
        const QModelIndex index = sidebar.index(i);
        if (sidebar.data(index, PaneSidebarModel::KindRole).toInt() == int(PaneSidebarModel::ItemKind::Header))
            ids << sidebar.data(index, PaneRosterModel::GroupIdRole).toString();
    }
    return ids;
}

QQuickItem *AppFixture::paneRow(const QString &paneId) const
{
    return item(QStringLiteral("paneRow-") + paneId);
}

bool AppFixture::clickPaneRow(const QString &paneId)
{
    TerminalViewerWindowStore &surface = m_context->liveTerminal;
    const auto group = PaneSidebarRules::groupContaining(m_context->liveTerminalModel.paneList()->groups(), paneId);
    // The surface opens its first group once per run, after the first roster.
    if (!group || !TestWait::until([&] { return surface.didApplyDefaultExpansion(); }, 5000))
        return false;
    if (surface.sidebar()->expandedGroupId() != group && !surface.sidebar()->isSearching()) {
        QQuickItem *header = item(QStringLiteral("groupHeader-") + *group);
        if (!header || !waitUntilStill(header))
            return false;
        click(header);
    }
    // A press on a row the roster just moved is not taken: as a user does,
    // click again until the pane is the one shown.
    const auto selected = [&] { return m_context->liveTerminalModel.selectedPaneIdText() == paneId; };
    // A row made again while the roster changes is looked up again.
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (!TestWait::until([&] { return paneRow(paneId) != nullptr; }, 5000))
            continue;
        QQuickItem *row = paneRow(paneId);
        if (!waitUntilStill(row))
            continue;
        click(row);
        if (TestWait::until(selected, 3000))
            return true;
    }
    return selected();
}

QString AppFixture::newShellSession(const QString &session, const QString &title)
{
    // On a busy machine a call can time out after tmux made the session, or
    // meet a server still ending: the session is looked up before it is
    // asked for again.
    QString pane;
    QStringList why;
    for (int attempt = 0; attempt < 3 && !pane.startsWith(QLatin1Char('%')); ++attempt) {
        QString failure;
        if (attempt > 0) {
            TestWait::run(200);
            pane = tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"),
                         QStringLiteral("=%1:").arg(session), QStringLiteral("#{pane_id}")},
                        &failure);
            if (pane.startsWith(QLatin1Char('%')))
                break;
            why << failure;
            failure.clear();
        }
        pane = tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), session,
                     QStringLiteral("-n"), session, QStringLiteral("-P"), QStringLiteral("-F"),
                     QStringLiteral("#{pane_id}")},
                    &failure);
        if (!failure.isEmpty())
            why << failure;
    }
    if (!pane.startsWith(QLatin1Char('%'))) {
        qWarning().noquote() << "no pane for session" << session << "\n" << why.join(QLatin1Char('\n'));
        return {};
    }
    if (!title.isEmpty())
        tmux({QStringLiteral("select-pane"), QStringLiteral("-t"), pane, QStringLiteral("-T"), title});
    return pane;
}

QString AppFixture::tmux(const QStringList &arguments, QString *why)
{
    const ProcessResult result = DaemonFixture::tmuxRun(arguments);
    if (result.succeeded())
        return QString::fromUtf8(result.standardOutput).trimmed();
    if (why)
        *why = DaemonFixture::tmuxFailure(arguments, result);
    return {};
}

QString AppFixture::paneSize(const QString &paneId)
{
    return tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), paneId,
                 QStringLiteral("#{pane_width}x#{pane_height}")});
}

QString AppFixture::report() const
{
    QString text;
    if (m_daemonStarted)
        text += QStringLiteral("=== daemon\n") + const_cast<TerminalTestDaemon &>(m_daemon).fixture().log();
    return text;
}
