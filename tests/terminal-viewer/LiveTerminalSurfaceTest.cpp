// The Live Terminal surface over the reference daemon and real tmux: its
// sidebar lists the daemon's panes grouped as the pane model groups them,
// opens the selected pane's group first, switches panes and groups by click,
// follows a pane picked by keyboard into its closed group, marks the panes
// that wait for the user (their closed group too), filters by the search
// field; focus requests and returns to the surface; the stored raw mode (also
// when other code writes it) and sidebar width with the resize drag. Renders the
// surface with real panes, light and dark, for review.

#include "ViewerModelWorld.h"

#include "support/AgentStubPane.h"

#include "support/QmlRenderer.h"
#include "support/TestMain.h"

#include <Panes/PaneListStore.h>
#include <Panes/TerminalFocusBus.h>
#include <TerminalViewer/ImageAttachmentController.h>
#include <TerminalViewer/TerminalViewerWindowStore.h>
#include <TerminalViewerCore/PaneGrouping.h>
#include <TerminalViewerCore/PaneSidebarRules.h>
#include <UiKit/SharedWallpaper.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QByteArray surfaceScene = R"(
import QtQuick
import Vorlix.UiKit
import Vorlix.TerminalViewer

Window {
    id: window
    required property TerminalViewerWindowStore store
    property bool darkScheme: false
    property alias surface: surface
    width: 980
    height: 600
    visible: true
    color: VovevTheme.base
    VovevTheme.scheme: darkScheme ? VovevTheme.Dark : VovevTheme.Light

    TerminalViewerWindow {
        id: surface
        anchors.fill: parent
        store: window.store
    }
}
)";

// A shell pane titled `title`, in a new session whose window is named
// after the session; its id.
QString titledPane(const QString &session, const QString &title)
{
    const QString pane = QString::fromUtf8(DaemonFixture::tmux(
                                               {QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
                                                session, QStringLiteral("-n"), session, QStringLiteral("-P"),
                                                QStringLiteral("-F"), QStringLiteral("#{pane_id}")}))
                             .trimmed();
    DaemonFixture::tmux({QStringLiteral("select-pane"), QStringLiteral("-t"), pane, QStringLiteral("-T"), title});
    return pane;
}

// A second pane titled `title` beside `pane`, in its window; its id.
QString splitPane(const QString &pane, const QString &title)
{
    const QString beside = QString::fromUtf8(DaemonFixture::tmux({QStringLiteral("split-window"), QStringLiteral("-d"),
                                                                  QStringLiteral("-t"), pane, QStringLiteral("-P"),
                                                                  QStringLiteral("-F"), QStringLiteral("#{pane_id}")}))
                               .trimmed();
    DaemonFixture::tmux({QStringLiteral("select-pane"), QStringLiteral("-t"), beside, QStringLiteral("-T"), title});
    return beside;
}

} // namespace

class LiveTerminalSurfaceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DaemonFixture> m_daemon;
    std::unique_ptr<ViewerModelWorld> m_world;
    std::unique_ptr<ControlPlaneClient> m_imageClient;
    std::unique_ptr<TerminalViewerModel> m_model;
    std::unique_ptr<ImageAttachmentController> m_images;
    std::unique_ptr<TerminalFocusBus> m_bus;
    std::unique_ptr<TerminalViewerWindowStore> m_store;
    QQmlEngine *m_engine = nullptr;
    std::unique_ptr<QQuickWindow> m_window;

    void makeStore()
    {
        m_model = m_world->makeModel();
        m_imageClient = std::make_unique<ControlPlaneClient>(ControlPlaneClient::defaultSocketPath(), std::nullopt,
                                                             ControlPlaneClient::kStandardRequestTimeout);
        m_images = std::make_unique<ImageAttachmentController>(*m_imageClient);
        m_bus = std::make_unique<TerminalFocusBus>();
        m_store = std::make_unique<TerminalViewerWindowStore>(*m_model, *m_images, *m_bus, m_world->defaults);
    }

    // Shows the surface (it appears) in a window of its own.
    bool show()
    {
        m_engine = new QQmlEngine(this);
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(m_engine);
        component.setData(surfaceScene, QUrl(QStringLiteral("qrc:/LiveTerminalSurfaceTest.qml")));
        if (!component.isReady()) {
            qWarning("%s", qPrintable(component.errorString()));
            return false;
        }
        QObject *object = component.createWithInitialProperties(
            {{QStringLiteral("store"), QVariant::fromValue(m_store.get())}});
        if (!object) {
            qWarning("%s", qPrintable(component.errorString()));
            return false;
        }
        m_window.reset(qobject_cast<QQuickWindow *>(object));
        if (!m_window || !QTest::qWaitForWindowExposed(m_window.get()))
            return false;
        m_window->requestActivate();
        return QTest::qWaitForWindowActive(m_window.get());
    }

    QQuickItem *item(const QString &name) const { return QmlRenderer::findItem(m_window->contentItem(), name); }

    void click(QQuickItem *target)
    {
        QVERIFY(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // The headers shown, in order, by group id.
    QStringList shownHeaders() const
    {
        QStringList ids;
        const PaneSidebarModel &sidebar = *m_store->sidebar();
        for (int i = 0; i < sidebar.rowCount(); ++i) {
            const QModelIndex index = sidebar.index(i);
            if (sidebar.data(index, PaneSidebarModel::KindRole).toInt() == int(PaneSidebarModel::ItemKind::Header))
                ids << sidebar.data(index, PaneRosterModel::GroupIdRole).toString();
        }
        return ids;
    }

    // Lets the list's rows finish moving in and out.
    static void settle() { QTest::qWait(400); }

    void typeInto(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(m_window.get(), *c);
    }

    void render(const QString &name)
    {
        for (const bool dark : {false, true}) {
            m_window->setProperty("darkScheme", dark);
            const QImage image = QmlRenderer::grab(m_window.get());
            QVERIFY(!image.isNull());
            QmlRenderer::saveToTestOutput(image, name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        }
        m_window->setProperty("darkScheme", false);
    }

private slots:
    void init()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        m_daemon = std::make_unique<DaemonFixture>();
        m_daemon->killTmuxServer();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        m_world = std::make_unique<ViewerModelWorld>();
        for (const char *key : {TerminalViewerModel::persistedSelectionKey, TerminalViewerWindowStore::rawModeKey,
                                TerminalViewerWindowStore::sidebarWidthKey})
            m_world->defaults.remove(QString::fromLatin1(key));
    }

    void cleanup()
    {
        m_window.reset();
        delete m_engine;
        m_engine = nullptr;
        m_store.reset();
        if (m_model)
            m_model->stop();
        m_bus.reset();
        m_images.reset();
        m_imageClient.reset();
        m_model.reset();
        m_world.reset();
        m_daemon.reset();
    }

    // The sidebar lists the daemon's panes as the model groups them; the
    // selected pane's group opens first; clicks switch groups and panes;
    // the search field filters.
    void listsTheDaemonsPanesAndSwitchesBetweenThem()
    {
        const QString alpha = titledPane(QStringLiteral("alpha"), QStringLiteral("api server"));
        const QString alphaSecond = splitPane(alpha, QStringLiteral("docs writer"));
        const QString beta = titledPane(QStringLiteral("beta"), QStringLiteral("web build"));
        const QString gamma = titledPane(QStringLiteral("gamma"), QStringLiteral("storybook"));
        QVERIFY(!alpha.isEmpty() && !alphaSecond.isEmpty() && !beta.isEmpty() && !gamma.isEmpty());
        // The pane remembered from an earlier run is selected on the first roster.
        m_world->defaults.setValue(QString::fromLatin1(TerminalViewerModel::persistedSelectionKey), gamma);
        makeStore();
        QVERIFY(show());
        QVERIFY(m_model->isStarted());

        QTRY_COMPARE_WITH_TIMEOUT(m_model->paneList()->paneCount(), 4, 15000);
        const QList<PaneGroup> groups = PaneGrouping::group(m_model->paneList()->panes());
        QCOMPARE(groups.size(), 3);
        QStringList groupIds;
        for (const PaneGroup &group : groups)
            groupIds << group.id;
        QCOMPARE(shownHeaders(), groupIds);
        QCOMPARE(m_model->selectedPaneId(), std::optional<QString>(gamma));
        const auto gammaGroup = PaneSidebarRules::groupContaining(groups, gamma);
        const auto alphaGroup = PaneSidebarRules::groupContaining(groups, alpha);
        QVERIFY(gammaGroup && alphaGroup);
        QTRY_COMPARE(m_store->sidebar()->expandedGroupId(), gammaGroup);
        QTRY_VERIFY(item(QStringLiteral("paneRow-") + gamma));
        QVERIFY(!item(QStringLiteral("paneRow-") + alpha));
        QCOMPARE(m_store->sidebarContent(), TerminalViewerWindowStore::SidebarContent::List);
        QTRY_VERIFY(item(QStringLiteral("paneRow-") + gamma)->property("isSelected").toBool());

        // Opening alpha's group closes gamma's and lists alpha's two panes in order.
        settle();
        click(item(QStringLiteral("groupHeader-") + *alphaGroup));
        QCOMPARE(m_store->sidebar()->expandedGroupId(), alphaGroup);
        QTRY_VERIFY(item(QStringLiteral("paneRow-") + alphaSecond));
        QTRY_VERIFY(!item(QStringLiteral("paneRow-") + gamma));
        QList<qreal> rowTops;
        for (const PaneRow &row : groups.at(int(groupIds.indexOf(*alphaGroup))).rows) {
            QQuickItem *rowItem = item(QStringLiteral("paneRow-") + row.id);
            QVERIFY(rowItem);
            rowTops << rowItem->mapToScene(QPointF()).y();
        }
        QTRY_VERIFY(rowTops.size() == 2 && rowTops.at(0) < rowTops.at(1));

        // A click on a row selects and remembers it; the expansion stays.
        click(item(QStringLiteral("paneRow-") + alphaSecond));
        QCOMPARE(m_model->selectedPaneId(), std::optional<QString>(alphaSecond));
        QCOMPARE(m_model->persistedSelectedPaneId(), std::optional<QString>(alphaSecond));
        QCOMPARE(m_store->sidebar()->expandedGroupId(), alphaGroup);
        // Pending images follow: the image controller lists this pane's of this machine.
        QCOMPARE(m_images->targetPaneId(), alphaSecond);
        QCOMPARE(m_images->targetMachineId(), QString());
        QTRY_VERIFY(item(QStringLiteral("paneRow-") + alphaSecond)->property("isSelected").toBool());
        QVERIFY(!item(QStringLiteral("paneRow-") + alpha)->property("isSelected").toBool());
        settle();
        render(QStringLiteral("live-terminal-surface"));
        // Over a wallpaper photo: the backdrops, the sidebar's glass or bare look.
        QImage photo(640, 400, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixelColor(x, y, QColor::fromHsv((x / 3 + y / 5) % 360, 140, 90 + y / 3));
        }
        const QString photoPath = TempHome::current()->path(QStringLiteral("wallpaper.png"));
        QVERIFY(photo.save(photoPath));
        SharedWallpaper::instance()->set(QUrl::fromLocalFile(photoPath), 0.35);
        QTRY_VERIFY(item(QStringLiteral("windowBackdrop"))->isVisible());
        QVERIFY(!item(QStringLiteral("sidebarChromeFill"))->isVisible());
        settle();
        render(QStringLiteral("live-terminal-surface-wallpaper"));
        // Light: no fill, the floor overlay (0.72 while the luminance is
        // unknown); dark: the sidebar's glass and no overlay.
        SharedWallpaper::instance()->set(QUrl::fromLocalFile(photoPath), std::nullopt);
        QQuickItem *overlay = item(QStringLiteral("sidebarFloorOverlay"));
        QQuickItem *glass = item(QStringLiteral("sidebarGlass"));
        QVERIFY(overlay && glass);
        QTRY_VERIFY(overlay->isVisible());
        QVERIFY(!glass->isVisible());
        QCOMPARE(overlay->property("floorOpacity").toDouble(), 0.72);
        m_window->setProperty("darkScheme", true);
        QTRY_VERIFY(glass->isVisible());
        QVERIFY(!overlay->isVisible());
        m_window->setProperty("darkScheme", false);
        SharedWallpaper::instance()->clear();
        QTRY_VERIFY(item(QStringLiteral("sidebarChromeFill"))->isVisible());

        // Typing into the search field filters at each keystroke.
        QQuickItem *field = item(QStringLiteral("sidebarSearchField"));
        QVERIFY(field);
        field->forceActiveFocus();
        typeInto("GAM");
        QCOMPARE(m_store->sidebar()->searchText(), QStringLiteral("GAM"));
        QCOMPARE(shownHeaders(), QStringList{*gammaGroup});
        QTRY_VERIFY(item(QStringLiteral("paneRow-") + gamma));
        typeInto("zzz");
        QCOMPARE(m_store->sidebarContent(), TerminalViewerWindowStore::SidebarContent::Empty);
        QQuickItem *empty = item(QStringLiteral("sidebarEmptyState"));
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(QmlRenderer::findItem(empty, QStringLiteral("sidebarStateTitle"))->property("text").toString(), QStringLiteral("No matching panes"));
        QVERIFY(!item(QStringLiteral("sidebarCreateAgentTeam"))->isVisible());
        // Text set from elsewhere replaces the field's.
        m_store->sidebar()->setSearchText(QString());
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(shownHeaders(), groupIds);

        // A pane that goes leaves its group; a later roster never re-applies the default.
        m_store->sidebar()->toggleGroup(*alphaGroup);
        DaemonFixture::tmux({QStringLiteral("kill-pane"), QStringLiteral("-t"), beta});
        QTRY_COMPARE_WITH_TIMEOUT(m_model->paneList()->paneCount(), 3, 15000);
        QCOMPARE(m_store->sidebar()->expandedGroupId(), std::nullopt);
        QCOMPARE(shownHeaders().size(), 2);
    }

    // A pane picked by keyboard (next, previous, by number) in a closed
    // group opens that group, closing the other, and its row shows selected.
    void keyboardPickOpensItsGroup_data()
    {
        QTest::addColumn<int>("step");      // 0: by number
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("expected");  // place in the roster's order, from 0
        QTest::newRow("next pane") << 1 << 0 << 1;
        QTest::newRow("previous pane, wrapping") << -1 << 0 << 2;
        QTest::newRow("third pane") << 0 << 3 << 2;
    }

    void keyboardPickOpensItsGroup()
    {
        QFETCH(int, step);
        QFETCH(int, number);
        QFETCH(int, expected);
        const QString alpha = titledPane(QStringLiteral("alpha"), QStringLiteral("api server"));
        const QString beta = titledPane(QStringLiteral("beta"), QStringLiteral("web build"));
        const QString gamma = titledPane(QStringLiteral("gamma"), QStringLiteral("storybook"));
        QVERIFY(!alpha.isEmpty() && !beta.isEmpty() && !gamma.isEmpty());
        m_world->defaults.setValue(QString::fromLatin1(TerminalViewerModel::persistedSelectionKey), alpha);
        makeStore();
        QVERIFY(show());
        QTRY_COMPARE_WITH_TIMEOUT(m_model->paneList()->paneCount(), 3, 15000);
        const QStringList order = m_model->paneList()->orderedPaneIds();
        QCOMPARE(order, (QStringList{alpha, beta, gamma}));
        const QList<PaneGroup> &groups = m_model->paneList()->groups();
        QTRY_COMPARE(m_store->sidebar()->expandedGroupId(), PaneSidebarRules::groupContaining(groups, alpha));
        QTRY_VERIFY(item(QStringLiteral("paneRow-") + alpha));
        settle();

        if (step != 0)
            m_model->selectRelative(step);
        else
            m_model->selectByIndex(number);
        const QString picked = order.at(expected);
        QCOMPARE(m_model->selectedPaneId(), std::optional(picked));
        QCOMPARE(m_store->sidebar()->expandedGroupId(), PaneSidebarRules::groupContaining(groups, picked));
        QTRY_VERIFY(item(QStringLiteral("paneRow-") + picked)
                    && item(QStringLiteral("paneRow-") + picked)->property("isSelected").toBool());
        QTRY_VERIFY(!item(QStringLiteral("paneRow-") + alpha));
        // A click on a row still leaves the expansion as it is.
        m_model->selectPane(picked, true);
        QCOMPARE(m_store->sidebar()->expandedGroupId(), PaneSidebarRules::groupContaining(groups, picked));
    }

    // A pane whose agent waits for the user says so on its row, and its
    // group's header counts it while the group is closed; the answer clears both.
    void awaitingPanesShowInTheirGroups()
    {
        const QString quiet = titledPane(QStringLiteral("alpha"), QStringLiteral("notes"));
        const QString asking = AgentStubPane::start(QStringLiteral("zeta"), {QStringLiteral("--id"), QStringLiteral("z1")});
        QVERIFY(!quiet.isEmpty() && asking.startsWith('%'));
        m_world->defaults.setValue(QString::fromLatin1(TerminalViewerModel::persistedSelectionKey), quiet);
        makeStore();
        QVERIFY(show());
        QTRY_COMPARE_WITH_TIMEOUT(m_model->paneList()->paneCount(), 2, 15000);
        const auto askingGroup = PaneSidebarRules::groupContaining(m_model->paneList()->groups(), asking);
        QVERIFY(askingGroup);
        QTRY_VERIFY(m_store->sidebar()->expandedGroupId() && m_store->sidebar()->expandedGroupId() != askingGroup);

        const auto headerCount = [&]() -> QQuickItem * {
            QQuickItem *header = item(QStringLiteral("groupHeader-") + *askingGroup);
            return header ? QmlRenderer::findItem(header, QStringLiteral("groupAwaitingCount")) : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(headerCount() && headerCount()->isVisible(), 20000);
        QCOMPARE(headerCount()->property("text").toString(), QStringLiteral("1 waiting on you"));

        m_store->sidebar()->toggleGroup(*askingGroup);
        const auto badge = [&]() -> QQuickItem * {
            QQuickItem *row = item(QStringLiteral("paneRow-") + asking);
            return row ? QmlRenderer::findItem(row, QStringLiteral("tagAwaiting")) : nullptr;
        };
        QTRY_VERIFY(badge() && badge()->property("isAwaiting").toBool() && badge()->width() > 0);
        settle();
        render(QStringLiteral("live-terminal-surface-awaiting"));

        AgentStubPane::answer(asking, QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(badge() && !badge()->property("isAwaiting").toBool(), 20000);
        QVERIFY(!headerCount()->isVisible());
    }

    // A focus request waiting before the surface appears is taken when it
    // appears; one posted later selects the pane and opens its group; a
    // return to the surface restores the remembered pane unless a request
    // waits.
    void focusRequestsAndReturns()
    {
        const QString one = ViewerModelWorld::plainPane(QStringLiteral("one"));
        const QString two = ViewerModelWorld::plainPane(QStringLiteral("two"));
        QVERIFY(!one.isEmpty() && !two.isEmpty());
        makeStore();
        m_bus->request(two);
        m_store->appeared();
        QCOMPARE(m_model->selectedPaneId(), std::optional<QString>(two));
        QVERIFY(!m_bus->hasRequest());
        // A focus request is never remembered.
        QCOMPARE(m_model->persistedSelectedPaneId(), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(m_model->paneList()->paneCount(), 2, 15000);
        const QList<PaneGroup> &groups = m_model->paneList()->groups();
        // The group opens once the model has handled the same roster.
        QTRY_COMPARE_WITH_TIMEOUT(m_store->sidebar()->expandedGroupId(), PaneSidebarRules::groupContaining(groups, two),
                                  10000);

        // Remembered by a click, then the user leaves and another page asks for `two`.
        m_model->selectPane(one, true);
        m_store->setSelectedSurface(QStringLiteral("inbox"));
        m_store->sidebar()->setExpandedGroupId(std::nullopt);
        m_bus->request(two);
        QCOMPARE(m_model->selectedPaneId(), std::optional<QString>(two));
        QCOMPARE(m_store->sidebar()->expandedGroupId(), PaneSidebarRules::groupContaining(groups, two));
        // Coming back restores the remembered pane.
        m_store->setSelectedSurface(QString::fromLatin1(TerminalViewerWindowStore::surfaceId));
        QCOMPARE(m_model->selectedPaneId(), std::optional<QString>(one));

        // Not while a request waits undelivered.
        m_store->setSelectedSurface(QStringLiteral("inbox"));
        m_model->select(two, false);
        {
            const QSignalBlocker undelivered(m_bus.get());
            m_bus->request(two);
        }
        m_store->setSelectedSurface(QString::fromLatin1(TerminalViewerWindowStore::surfaceId));
        QCOMPARE(m_model->selectedPaneId(), std::optional<QString>(two));
        QVERIFY(m_bus->hasRequest());
        m_store->appeared();
        QVERIFY(!m_bus->hasRequest());

        // A request for a pane that is not listed selects it and leaves the expansion.
        const auto expanded = m_store->sidebar()->expandedGroupId();
        m_bus->request(QStringLiteral("%999"));
        QCOMPARE(m_model->selectedPaneId(), std::optional<QString>(QStringLiteral("%999")));
        QCOMPARE(m_store->sidebar()->expandedGroupId(), expanded);
    }

    // Raw mode follows its stored key whoever writes it (chat mode is on while
    // it is off); the key removed, the raw terminal is back.
    void rawModeFollowsItsStoredKey()
    {
        makeStore();
        QVERIFY(show());
        QVERIFY(m_store->terminalRawMode());
        QVERIFY(!m_model->chatModeActive());

        QSignalSpy changed(m_store.get(), &TerminalViewerWindowStore::terminalRawModeChanged);
        const QString key = QString::fromLatin1(TerminalViewerWindowStore::rawModeKey);
        m_world->defaults.setValue(key, false);
        QVERIFY(!m_store->terminalRawMode());
        QCOMPARE(changed.count(), 1);
        QVERIFY(m_model->chatModeActive());

        m_world->defaults.remove(key);
        QVERIFY(m_store->terminalRawMode());
        QCOMPARE(changed.count(), 2);
        QVERIFY(!m_model->chatModeActive());
    }

    // Each appearance returns to the raw terminal; the sidebar width is
    // stored as dragged, laid out within 200...400, and a drag clamps from
    // the width it started at.
    void storedRawModeAndSidebarWidth()
    {
        m_world->defaults.setValue(QString::fromLatin1(TerminalViewerWindowStore::rawModeKey), false);
        m_world->defaults.setValue(QString::fromLatin1(TerminalViewerWindowStore::sidebarWidthKey), 150.0);
        makeStore();
        QVERIFY(!m_store->terminalRawMode());
        QCOMPARE(m_store->sidebarLayoutWidth(), 200.0);
        QVERIFY(show());
        QVERIFY(m_store->terminalRawMode());
        QCOMPARE(m_world->defaults.value(QString::fromLatin1(TerminalViewerWindowStore::rawModeKey)).toBool(), true);
        QVERIFY(!m_model->chatModeActive());
        // The stored width stays until the handle writes one.
        QCOMPARE(m_store->sidebarWidth(), 150.0);
        QTRY_COMPARE(item(QStringLiteral("paneSidebar"))->width(), 200.0);

        m_store->setTerminalRawMode(false);
        QVERIFY(m_model->chatModeActive());

        m_store->setSidebarWidth(260.0);
        QTRY_COMPARE(item(QStringLiteral("paneSidebar"))->width(), 260.0);
        m_store->dragSidebar(-300);
        QVERIFY(m_store->isResizingSidebar());
        QCOMPARE(m_store->sidebarWidth(), 200.0);
        m_store->dragSidebar(-280);
        QCOMPARE(m_store->sidebarWidth(), 200.0);
        m_store->dragSidebar(60);
        QCOMPARE(m_store->sidebarWidth(), 320.0);
        m_store->endSidebarDrag();
        QVERIFY(!m_store->isResizingSidebar());
        QCOMPARE(m_world->defaults.value(QString::fromLatin1(TerminalViewerWindowStore::sidebarWidthKey)).toDouble(), 320.0);

        // The handle drags by mouse, clamped at the upper bound.
        QQuickItem *handle = item(QStringLiteral("sidebarResizeHandle"));
        QVERIFY(handle);
        const QPoint start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, start);
        QTest::mouseMove(m_window.get(), start + QPoint(40, 0));
        QTest::mouseMove(m_window.get(), start + QPoint(500, 0));
        QVERIFY(m_store->isResizingSidebar());
        QCOMPARE(m_store->sidebarWidth(), 400.0);
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, start + QPoint(500, 0));
        QVERIFY(!m_store->isResizingSidebar());

        // No panes at all: the empty state offers the agent team page.
        QTRY_COMPARE_WITH_TIMEOUT(m_model->state().kind(), ViewerState::Kind::NoPanes, 15000);
        QCOMPARE(m_store->sidebarContent(), TerminalViewerWindowStore::SidebarContent::Empty);
        QQuickItem *empty = item(QStringLiteral("sidebarEmptyState"));
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(QmlRenderer::findItem(empty, QStringLiteral("sidebarStateTitle"))->property("text").toString(),
                 QStringLiteral("No sessions yet"));
        QSignalSpy presented(m_window->property("surface").value<QObject *>(), SIGNAL(presentRequested(QString)));
        click(item(QStringLiteral("sidebarCreateAgentTeam")));
        QCOMPARE(presented.size(), 1);
        QCOMPARE(presented.first().first().toString(), QStringLiteral("crew-control"));

        m_store->disappeared();
        QVERIFY(!m_model->isStarted());
    }
};

VORLIX_TEST_MAIN_GUI(LiveTerminalSurfaceTest)
#include "LiveTerminalSurfaceTest.moc"
