// The pane header, the live status line and the feed-interrupted overlay,
// drawn offscreen over a real viewer model: a pane of the reference daemon
// over real tmux (this computer) and the panes of another machine served by
// the relay peer. Screenshots of the header (light and dark, wide and narrow)
// go to the test output folder.

#include "RelayMachineView.h"
#include "ViewerModelWorld.h"

#include "support/AsyncWait.h"
#include "support/QmlRenderer.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Account/AccountPages.h>
#include <Account/MachineTarget.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>
#include <Panes/PaneListStore.h>
#include <Platform/InMemoryMachineName.h>
#include <Platform/InMemoryUrlOpener.h>
#include <TerminalViewer/ImageAttachmentController.h>
#include <TerminalViewer/LocalHostName.h>
#include <TerminalViewer/PaneHeaderPriorityRow.h>
#include <TerminalViewer/PaneRowItem.h>
#include <UiKit/VovevPalette.h>

#include <relay/RelayPanePeer.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

namespace {

// The relayed view, its roster and the daemon list route must agree on this id. The machine menu
// check also spells it out in the item name machineMenuEntry-42, so a new value has to be changed
// there too.
constexpr int64_t headerStudioId = 42;

// The studio's panes: a running team manager and an idle worker.
nlohmann::json studioRoster()
{
    // Index 0 is pane %1 and index 1 is %2, the order of the ids passed in. Only the manager is
    // given a load here; the tests expect it to read as running and the worker as idle.
    nlohmann::json panes = ViewerModelWorld::relayRoster({QStringLiteral("%1"), QStringLiteral("%2")},
                                                         QStringLiteral("claude"));
    panes[0]["role"] = "manager";
    panes[0]["crewId"] = "crew-7";
    panes[0]["load"] = "heavy";
    panes[0]["paneTitle"] = "refactor the billing service and its tests";
    panes[1]["role"] = "worker";
    panes[1]["crewId"] = "crew-7";
    return panes;
}

// The two required properties have no default, so the scene can only be created with both
// supplied. The colour scheme and the wallpaper state are bound to dark and wallpaper, which lets
// a test restyle the loaded scene by setting a property. The object names header and indicator are
// what find() looks up, and the indicator sits at y 48, below the 38-high bar.
const char *headerScene = R"(
import QtQuick
import Vorlix.UiKit
import Vorlix.Panes
import Vorlix.TerminalViewer
Rectangle {
    id: root
    required property TerminalViewerModel viewerModel
    required property ImageAttachmentController imageController
    property bool dark: false
    // A flat stand-in for a wallpaper photo.
    property bool wallpaper: false
    VovevTheme.scheme: dark ? VovevTheme.Dark : VovevTheme.Light
    WallpaperEnvironment.active: wallpaper
    color: wallpaper ? "#6d7f8f" : VovevTheme.base
    RunningPulseDriver {
        width: root.width
        height: 38
        PaneHeaderBar {
            objectName: "header"
            width: parent.width
            height: 38
            viewerModel: root.viewerModel
            imageController: root.imageController
        }
    }
    LiveStatusIndicator {
        objectName: "indicator"
        x: 14
        y: 48
        viewerModel: root.viewerModel
    }
}
)";

} // namespace

// Keeps one relay peer for the whole run and builds the rest around each test: init() makes the
// world, engine and window, the test makes a model and loads a scene, and cleanup() takes them
// down in dependency order. In between, the tests look items up by name, change the pane, width or
// scheme, and read back what the items show.
class PaneHeaderViewsTest : public QObject {
    Q_OBJECT

private:
    RelayPeer m_relay;
    std::unique_ptr<RelayPanePeer> m_panes;
    std::unique_ptr<ViewerModelWorld> m_world;
    std::unique_ptr<InMemoryUrlOpener> m_urlOpener;
    std::unique_ptr<AccountPages> m_accountPages;
    std::unique_ptr<LocalHostName> m_hostName;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // The viewer the scene shows; it outlives the scene.
    std::unique_ptr<TerminalViewerModel> m_model;
    std::unique_ptr<QQuickItem> m_scene;
    std::unique_ptr<ImageAttachmentController> m_images;
    // m_images is built on this client, so it is held here to stay alive for as long as the
    // controller is in use.
    std::shared_ptr<ControlPlaneClient> m_imageClient;

    // The search starts at the window's content item and not at m_scene, so it also covers items
    // in the window that are outside the scene's own tree. Nothing is cached, so a lookup after
    // the scene was replaced does not return an item of the old one.
    QQuickItem *find(const char *name) const
    {
        return QmlRenderer::findItem(m_window->contentItem(), QString::fromLatin1(name));
    }
    QQuickItem *header() const { return find("header"); }
    PaneHeaderPriorityRow *row() const { return qobject_cast<PaneHeaderPriorityRow *>(find("paneHeaderRow")); }
    // isVisible() also takes the ancestors into account, and a part squeezed to width 0 counts as
    // not shown. So does an item that does not exist, which is what allows checks on parts that
    // may not have been created.
    bool shows(const char *name) const
    {
        const QQuickItem *item = find(name);
        return item && item->isVisible() && item->width() > 0;
    }
    // A missing item yields a text naming it, so a failed comparison says which item was absent
    // instead of crashing on a null pointer.
    QString text(const char *name) const
    {
        const QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
    }

    // Replaces the current scene with a fresh header over the given model and returns false, with
    // the QML errors logged, when the scene cannot be built. The scene gets plain pointers to the
    // model and to m_images, so both must outlive it.
    bool showHeader(TerminalViewerModel *model, int width, bool dark = false)
    {
        m_scene.reset();
        QQmlComponent component(m_engine.get());
        // The source is given inline; the URL only serves as its base address and as the name in
        // error messages.
        component.setData(headerScene, QUrl(QStringLiteral("qrc:/pane-header-test.qml")));
        if (!component.isReady()) {
            qWarning("%s", qPrintable(component.errorString()));
            return false;
        }
        // Required properties have to be set while the object is being created; setting them
        // afterwards would be too late and creation would fail.
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{QStringLiteral("viewerModel"), QVariant::fromValue(model)},
             {QStringLiteral("imageController"), QVariant::fromValue(m_images.get())},
             {QStringLiteral("dark"), dark}}));
        if (!object) {
            qWarning("%s", qPrintable(component.errorString()));
            return false;
        }
        // m_scene owns the item. setParentItem below only makes it part of the window's visual
        // tree and does not take ownership, so the scene must be deleted through m_scene.
        m_scene.reset(qobject_cast<QQuickItem *>(object.release()));
        m_window->resize(width, 70);
        m_scene->setParentItem(m_window->contentItem());
        // The root item does not follow the window's size by itself, so both are set, here and in
        // resize().
        m_scene->setSize(QSizeF(width, 70));
        return true;
    }
    void resize(int width)
    {
        m_window->resize(width, 70);
        m_scene->setWidth(width);
        // The row does its layout in the polish step, which normally waits for the next frame.
        // Forcing it here lets callers read plan flags and frames straight after resize().
        row()->ensurePolished();
    }
    void screenshot(const QString &name) { QmlRenderer::saveToTestOutput(QmlRenderer::grab(m_window.get()), name); }

    // A viewer of the studio showing its manager pane.
    TerminalViewerModel *studioViewer()
    {
        RelayMachineView::show(*m_world, m_relay, *m_panes, headerStudioId, QStringLiteral("Studio"),
                               QStringLiteral("manager\n"), QStringLiteral("worker\n"));
        // Set after show() so that the roster with the roles, the team and the long title is the
        // one in place when the model starts.
        m_panes->setRoster(headerStudioId, studioRoster());
        m_model = m_world->makeModel();
        TerminalViewerModel *model = m_model.get();
        model->start();
        // A timeout only logs a warning and the model is returned anyway; the caller's own wait
        // for hasRow then fails the test. m_model keeps ownership of the returned pointer.
        if (!TestWait::until([&] { return model->isRemote() && model->canSend(); }, 10000))
            qWarning("the studio's panes never showed");
        model->selectPane(QStringLiteral("%1"), false);
        return model;
    }

    // Shown parts of the row in placing order, for the checks below.
    struct Part {
        const char *name;
        QRectF frame;
    };
    // Relies on the row's children standing in slot order, so that the child index picks the name;
    // a reordered row would mislabel the parts. Frames are in the row's own coordinates. Children
    // past the ninth are ignored, and a title of width 0 is still listed as long as it is visible.
    QList<Part> shownParts() const
    {
        QList<Part> parts;
        const QList<QQuickItem *> children = row()->childItems();
        static const char *names[] = {"dot", "role", "location", "title", "status", "file", "image", "menu", "picker"};
        for (int slot = 0; slot < children.size() && slot < 9; ++slot) {
            if (children[slot]->isVisible())
                parts << Part{names[slot], QRectF(children[slot]->position(), children[slot]->size())};
        }
        return parts;
    }

private slots:
    void initTestCase() { QVERIFY(m_relay.start()); }

    void init()
    {
        // The relay outlives the single test, so requests recorded by the previous one are dropped
        // first.
        m_relay.clearRequests();
        m_panes = std::make_unique<RelayPanePeer>(m_relay);
        m_world = std::make_unique<ViewerModelWorld>();
        m_urlOpener = std::make_unique<InMemoryUrlOpener>();
        m_accountPages = std::make_unique<AccountPages>(m_world->relaySettings, m_world->account, m_world->machines,
                                                        *m_urlOpener);
        m_hostName = std::make_unique<LocalHostName>(
            std::make_shared<InMemoryMachineName>(QStringLiteral("Ana\u2019s Laptop"), QStringLiteral("ana-laptop")));
        // Until the load is done the name is the process's host name. Waiting here means the
        // switcher can show Ana's Laptop from the first frame.
        AsyncWait::wait(m_hostName->load());
        m_imageClient = m_world->newClient();
        m_images = std::make_unique<ImageAttachmentController>(*m_imageClient);
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        // The stores are handed to the engine before any scene is loaded, because the header's QML
        // looks them up through its engine.
        QmlStores::provide(*m_engine, *m_accountPages);
        QmlStores::provide(*m_engine, *m_hostName);
        m_window = std::make_unique<QQuickWindow>();
        m_window->show();
        // cleanup() clears all routes, so this one has to be registered again for each test. It
        // lists the studio as the account's one connected machine.
        m_relay.on("GET", "/api/daemons",
                   RelayPeerReply::json(200, nlohmann::json::array({{{"id", headerStudioId}, {"machineName", "Studio"},
                                                                     {"connected", true}}})));
    }

    // Runs after failed tests too. Users go before what they use: the scene before the model,
    // window, engine and image controller it refers to, and the world before the relay's pane
    // peer.
    void cleanup()
    {
        m_scene.reset();
        // There may be no model: the overlay test creates none, and the local pane test has
        // already reset its own.
        if (m_model)
            m_model->stop();
        m_model.reset();
        m_window.reset();
        m_engine.reset();
        m_images.reset();
        m_accountPages.reset();
        m_world.reset();
        m_relay.clearRoutes();
        m_panes.reset();
    }

    // Nothing selected, then a pane of this computer's daemon: its title,
    // caption and location, the copy menu on its location, this computer's
    // name on the switcher, and the idle status line.
    void paneOfThisComputer()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        DaemonFixture daemon;
        daemon.killTmuxServer();
        QVERIFY2(daemon.start(), qPrintable(daemon.log()));
        const QString pane = ViewerModelWorld::plainPane(QStringLiteral("header"));
        QVERIFY(!pane.isEmpty());
        // The model is shown before it is started or given a pane, which is the state the first
        // block of checks needs.
        m_model = m_world->makeModel();
        TerminalViewerModel *model = m_model.get();
        QVERIFY(showHeader(model, 900));

        QTRY_COMPARE(text("paneHeaderTitle"), QStringLiteral("Select a pane"));
        for (const char *gone : {"paneHeaderRunningDot", "paneHeaderRoleSlot", "paneHeaderLocationSlot",
                                 "paneHeaderStatusCaption"})
            QVERIFY2(!shows(gone), gone);
        for (const char *kept : {"paneAttachFileButton", "paneAttachImageButton", "paneHeaderMachinePickerSlot"})
            QVERIFY2(shows(kept), kept);
        QCOMPARE(text("machinePickerName"), QStringLiteral("Ana\u2019s Laptop"));
        QCOMPARE(find("machinePickerIcon")->property("name").toString(), QStringLiteral("terminal.fill"));
        // The buttons keep their place in the row without a pane and are merely disabled.
        QVERIFY(!find("paneAttachFileButton")->isEnabled());  // nothing to attach to yet
        QVERIFY(!shows("indicator"));
        screenshot(QStringLiteral("pane-header-no-pane-light.png"));

        // The pane is selected before the model has listed any panes, so the header gets its row
        // only once the list arrives. That is what the long wait below is for.
        model->select(pane, false);
        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(header()->property("hasRow").toBool(), 15000);
        row()->ensurePolished();
        const PaneRowItem selected = header()->property("selectedRow").value<PaneRowItem>();
        QCOMPARE(selected.id(), pane);
        QCOMPARE(text("paneHeaderTitle"), selected.label());
        // The new shell's prompt was its last output.
        QTRY_COMPARE_WITH_TIMEOUT(text("paneHeaderStatusCaption"), QStringLiteral("idle"), 10000);
        // The chip joins the pane id and the location with a middle dot. This pane has no team, so
        // nothing follows the location.
        QCOMPARE(find("paneHeaderLocationChip")->property("chipText").toString(),
                 pane + QStringLiteral(" \u00B7 ") + selected.paneLocation());
        QVERIFY(!shows("paneHeaderRoleSlot"));  // no team role: no room taken
        QVERIFY(shows("paneHeaderRunningDot"));
        QVERIFY(find("paneAttachFileButton")->isEnabled());
        // A scale of 1.0 read at once would also hold for a pulse that has not begun yet, so some
        // time passes first.
        TestWait::run(300);
        QCOMPARE(find("paneHeaderRunningDot")->scale(), 1.0);  // idle: no pulse
        QTRY_VERIFY_WITH_TIMEOUT(text("liveStatusText").startsWith(QStringLiteral("Idle")), 15000);

        // An agent waiting on the user reads so here too, as its row and card do; answered, idle again.
        const auto marker = [&](const QString &text) {
            // Types a printf command into the pane's shell, so the marker arrives as ordinary
            // program output. Passing it as an argument to %s keeps percent signs in it literal.
            // It stands in single quotes, so the text must not contain one.
            DaemonFixture::tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane,
                                 QStringLiteral("printf '%s\\n' '") + text + QStringLiteral("'"), QStringLiteral("Enter")});
        };
        // Question and options are sent in base64, which keeps the spaces and quotes of the JSON
        // list out of the marker and of the shell's quoting.
        marker(QStringLiteral("<<<LANTERN-AWAITING id=h-1 question_b64=%1 options_b64=%2 style=numbered>>>")
                   .arg(QString::fromLatin1(QByteArray("Go?").toBase64()),
                        QString::fromLatin1(QByteArray(R"(["1: Yes","2: No"])").toBase64())));
        QTRY_COMPARE_WITH_TIMEOUT(text("paneHeaderStatusCaption"), QStringLiteral("Waiting on you"), 15000);
        // The id h-1 is the one the question was asked under, which ties the answer to it.
        marker(QStringLiteral("<<<LANTERN-RESOLVED id=h-1>>>"));
        QTRY_COMPARE_WITH_TIMEOUT(text("paneHeaderStatusCaption"), QStringLiteral("idle"), 15000);

        // The copy menu on the location chip puts the pane id on the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        QQuickItem *chip = find("paneHeaderLocationChip");
        // Mouse events are sent in window coordinates, so the chip's centre is mapped out of its
        // own coordinate system.
        QTest::mouseClick(m_window.get(), Qt::RightButton, {},
                          chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint());
        QQuickItem *entry = nullptr;
        // The lookup is repeated inside the condition because the entry may not exist until the
        // menu has opened.
        QTRY_VERIFY((entry = find("copyPaneIdEntry")) && entry->isVisible());
        QCOMPARE(entry->property("text").toString(), QStringLiteral("Copy Pane ID"));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), pane);
        screenshot(QStringLiteral("pane-header-local-light.png"));
        // The daemon is a local variable and ends with this function, before cleanup() runs. The
        // scene and the model are taken down here so that they stop while it is still there.
        m_scene.reset();
        m_model->stop();
        m_model.reset();
    }

    // The other machine's panes: its name and symbol on the switcher, the
    // manager's crown, the team after the location, the running caption and
    // the breathing dot in the accent colour.
    void paneOfAnotherMachine()
    {
        TerminalViewerModel *model = studioViewer();
        QVERIFY(showHeader(model, 1000));
        QTRY_VERIFY_WITH_TIMEOUT(header()->property("hasRow").toBool(), 10000);
        row()->ensurePolished();
        QCOMPARE(text("machinePickerName"), QStringLiteral("Studio"));
        QCOMPARE(find("machinePickerIcon")->property("name").toString(), QStringLiteral("server.rack"));
        QVERIFY(shows("paneHeaderRoleSlot"));
        QCOMPARE(text("paneRoleWord"), QStringLiteral("Manager"));
        const QString location = find("paneHeaderLocationChip")->property("chipText").toString();
        // Only the two ends are fixed: the id in front and the team at the back. The location
        // between them comes from the roster helper.
        QVERIFY2(location.startsWith(QStringLiteral("%1 \u00B7 ")) && location.endsWith(QStringLiteral(" \u00B7 crew-7")),
                 qPrintable(location));
        QCOMPARE(text("paneHeaderStatusCaption"), QStringLiteral("running"));
        QQuickItem *dot = find("paneHeaderRunningDot");
        // The same colour as drawn (a colour worked out by the theme may differ below 8 bits).
        QCOMPARE(dot->property("color").value<QColor>().rgba(),
                 find("paneHeaderStatusCaption")->property("color").value<QColor>().rgba());
        // The scale swings while the dot breathes, so the check polls until it catches a value
        // clearly above the resting 1.0.
        QTRY_VERIFY_WITH_TIMEOUT(dot->scale() > 1.05, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(text("liveStatusText").startsWith(QStringLiteral("Live")), 10000);

        // The switcher is the account pages' one: its menu lists the account's Macs.
        QQuickItem *picker = find("paneHeaderMachinePickerSlot");
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          picker->mapToScene(QPointF(picker->width() / 2, picker->height() / 2)).toPoint());
        QQuickItem *studio = nullptr;
        // The number in the name is headerStudioId. A checked entry means the menu marks the
        // machine whose panes are being viewed.
        QTRY_VERIFY_WITH_TIMEOUT((studio = find("machineMenuEntry-42")) && studio->isVisible(), 5000);
        QVERIFY(studio->property("checked").toBool());
        // Closes the menu again, so it is not open over the header during the checks that follow.
        QTest::keyClick(m_window.get(), Qt::Key_Escape);

        // The worker: the person pill, idle.
        model->selectPane(QStringLiteral("%2"), false);
        // Once the header has switched to this row, its word and caption are compared without
        // waiting: they are expected to change together with it.
        QTRY_COMPARE(header()->property("selectedRow").value<PaneRowItem>().id(), QStringLiteral("%2"));
        QCOMPARE(text("paneRoleWord"), QStringLiteral("Worker"));
        QCOMPARE(text("paneHeaderStatusCaption"), QStringLiteral("idle"));

        // A pane the roster does not list shows as nothing selected.
        model->selectPane(QStringLiteral("%99"), false);
        QTRY_COMPARE(text("paneHeaderTitle"), QStringLiteral("Select a pane"));
    }

    // Shrinking the header gives up room in the fixed order, one step at a
    // time and never back, keeps the parts in order without overlap inside
    // the row, and leaves the title the rest.
    void shrinkingFollowsTheSacrificeOrder()
    {
        TerminalViewerModel *model = studioViewer();
        QVERIFY(showHeader(model, 1000));
        QTRY_VERIFY_WITH_TIMEOUT(header()->property("hasRow").toBool(), 10000);
        // One scene serves both schemes; only the bound property changes, so this also exercises
        // switching the scheme while the header is shown.
        for (const bool dark : {false, true}) {
            m_scene->setProperty("dark", dark);
            resize(1000);
            screenshot(QStringLiteral("pane-header-wide-%1.png").arg(dark ? "dark" : "light"));
            resize(380);
            screenshot(QStringLiteral("pane-header-narrow-%1.png").arg(dark ? "dark" : "light"));
        }

        // Over a wallpaper: the band's text colours follow the scheme.
        m_scene->setProperty("wallpaper", true);
        resize(1000);
        // In the light scheme title and idle caption share one colour. In the dark scheme the
        // caption has a muted one of its own, so the two are listed separately.
        const struct {
            bool dark;
            QRgb title;
            QRgb idleCaption;
        } onWallpaper[] = {
            {false, VovevPalette::sidebarChromeTextOnWallpaper().resolve(false).rgba(),
             VovevPalette::sidebarChromeTextOnWallpaper().resolve(false).rgba()},
            {true, VovevPalette::textPrimaryOnWallpaper().resolve(true).rgba(),
             VovevPalette::textMutedTitleOnWallpaperDark().resolve(true).rgba()},
        };
        // The table holds the idle caption's colour, so the idle worker has to be the selected
        // pane.
        model->selectPane(QStringLiteral("%2"), false);  // the idle worker
        QTRY_COMPARE(text("paneHeaderStatusCaption"), QStringLiteral("idle"));
        for (const auto &look : onWallpaper) {
            m_scene->setProperty("dark", look.dark);
            QCOMPARE(find("paneHeaderTitle")->property("color").value<QColor>().rgba(), look.title);
            QCOMPARE(find("paneHeaderStatusCaption")->property("color").value<QColor>().rgba(), look.idleCaption);
            screenshot(QStringLiteral("pane-header-wallpaper-%1.png").arg(look.dark ? "dark" : "light"));
        }
        m_scene->setProperty("wallpaper", false);
        m_scene->setProperty("dark", false);
        // Back to the manager, so the walk below starts from a running pane with its role, team
        // and long title.
        model->selectPane(QStringLiteral("%1"), false);
        QTRY_COMPARE(text("paneHeaderStatusCaption"), QStringLiteral("running"));

        // The width at which each step is first taken, walking down.
        const char *steps[] = {"compactMachinePicker", "compactLocation", "compactRole", "collapseAttachments",
                               "dropStatus", "dropRole"};
        // Holds, for each step, the widest width at which it was seen; a step not yet taken has no
        // entry.
        QHash<QString, int> firstAt;
        // Goes down in steps of 5, so a recorded width is up to 5 below the real threshold.
        for (int width = 1000; width >= 60; width -= 5) {
            resize(width);
            PaneHeaderPriorityRow *r = row();
            // The last two flags are negated so that true means room given up for all six, and the
            // loop below can treat them alike.
            const QHash<QString, bool> taken{{"compactMachinePicker", r->compactMachinePicker()},
                                             {"compactLocation", r->compactLocation()},
                                             {"compactRole", r->compactRole()},
                                             {"collapseAttachments", r->collapseAttachments()},
                                             {"dropStatus", !r->showStatus()},
                                             {"dropRole", !r->showRole()}};
            for (const char *step : steps) {
                // A step that is not taken now must not have been taken at a wider width. Taken at
                // 500 and gone at 495, for instance, would fail as undone at 495.
                if (taken.value(QString::fromLatin1(step))) {
                    if (!firstAt.contains(QString::fromLatin1(step)))
                        firstAt.insert(QString::fromLatin1(step), width);
                } else
                    QVERIFY2(!firstAt.contains(QString::fromLatin1(step)),
                             qPrintable(QStringLiteral("%1 undone at %2").arg(QString::fromLatin1(step)).arg(width)));
            }
            // Ties the plan's flags to what is really drawn. The role's word needs both
            // conditions, since a role that has been dropped may also still be marked compact.
            QCOMPARE(shows("paneRoleWord"), r->showRole() && !r->compactRole());
            QCOMPARE(shows("machinePickerIcon"), r->compactMachinePicker());
            QCOMPARE(shows("paneHeaderPaneIdChip"), r->compactLocation());
            QCOMPARE(shows("paneHeaderAttachmentMenu"), r->collapseAttachments());
            if (width == 300 || width == 200)
                screenshot(QStringLiteral("pane-header-%1-light.png").arg(width));

            // In order, apart, inside the row; the title takes the rest.
            const QList<Part> parts = shownParts();
            for (qsizetype i = 0; i < parts.size(); ++i) {
                // While the title has width left it soaks up the slack, so the last part must end
                // at the row's right edge. At width 0 the parts may need more than the row has,
                // and the check does not apply.
                if (qstrcmp(parts[i].name, "title") == 0 && parts[i].frame.width() > 0)
                    QCOMPARE(parts.last().frame.right(), r->width());
                // Neighbours are at least the row's gap of 10 apart; the 0.01 allows for
                // floating-point rounding in the positions.
                if (i > 0)
                    QVERIFY2(parts[i].frame.left() >= parts[i - 1].frame.right() + 10 - 0.01,
                             qPrintable(QStringLiteral("%1 after %2 at %3").arg(parts[i].name, parts[i - 1].name).arg(width)));
            }
        }
        // Without this a step that was never taken would slip through: its missing entry reads as
        // width 0 in the comparisons below.
        for (const char *step : steps)
            QVERIFY2(firstAt.contains(QString::fromLatin1(step)), step);
        // Equal widths are accepted because two thresholds less than 5 apart can be crossed
        // between two neighbouring samples.
        for (int i = 1; i < 6; ++i)
            QVERIFY2(firstAt.value(QString::fromLatin1(steps[i])) <= firstAt.value(QString::fromLatin1(steps[i - 1])),
                     steps[i]);
    }

    // In the column an 800-point window leaves, in German, the other parts
    // give way before the title: it keeps room for a few words.
    void theTitleKeepsAFewWordsInANarrowColumn()
    {
        TerminalViewerModel *model = studioViewer();
        QVERIFY(showHeader(model, 1000));
        QTRY_VERIFY_WITH_TIMEOUT(header()->property("hasRow").toBool(), 10000);
        // The language manager is shared by the whole process, so English has to come back for
        // later tests. The guard also runs when a failing check returns early.
        const auto restore = qScopeGuard([] { LanguageManager::shared().setLanguage(QStringLiteral("en")); });
        // The scene is already loaded in English, so the engine is attached before the language
        // changes and its texts have to be replaced in place.
        LanguageManager::shared().attach(m_engine.get());
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        for (const int width : {476, 420}) {
            resize(width);
            QQuickItem *title = find("paneHeaderTitle");
            QVERIFY(title && title->isVisible());
            // The limit applies to the title alone; how the other parts gave way to reach it is
            // not checked here.
            QVERIFY2(title->width() >= 120, qPrintable(QStringLiteral("%1 wide at %2").arg(title->width()).arg(width)));
        }
        screenshot(QStringLiteral("pane-header-de-476.png"));
    }

    // The overlay stays dark in the light scheme and lets clicks through to
    // the terminal below it.
    void feedInterruptedOverlayPassesInputThrough()
    {
        QQmlComponent component(m_engine.get());
        // Items declared later lie on top, so the overlay covers the MouseArea, and a click is
        // counted only if the overlay does not take it.
        component.setData(R"(
import QtQuick
import Vorlix.UiKit
import Vorlix.TerminalViewer
Rectangle {
    VovevTheme.scheme: VovevTheme.Light
    color: VovevTheme.base
    property int clicks: 0
    MouseArea { anchors.fill: parent; onClicked: parent.clicks++ }
    TerminalFeedInterruptedOverlay { objectName: "overlay"; anchors.fill: parent }
}
)",
                          QUrl(QStringLiteral("qrc:/feed-overlay-test.qml")));
        m_scene.reset(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(m_scene, qPrintable(component.errorString()));
        m_window->resize(640, 200);
        m_scene->setParentItem(m_window->contentItem());
        m_scene->setSize(QSizeF(640, 200));
        QQuickItem *banner = find("feedInterruptedBanner");
        QVERIFY(banner);
        // The banner has no size until its layout has run, and the click below aims at its centre.
        QTRY_VERIFY(banner->height() > 0);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          banner->mapToScene(QPointF(banner->width() / 2, banner->height() / 2)).toPoint());
        // The click landed on the banner itself, so a count of one means it went through the
        // overlay to the area underneath.
        QCOMPARE(m_scene->property("clicks").toInt(), 1);
        // resolve(true) picks the dark scheme's colour, although the scene around the overlay is
        // set to light.
        QCOMPARE(find("bannerMessage")->property("color").value<QColor>().rgba(),
                 VovevPalette::textPrimary().resolve(true).rgba());
        screenshot(QStringLiteral("feed-interrupted-overlay.png"));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output is included in this same file,
// after the class.
VORLIX_TEST_MAIN_GUI(PaneHeaderViewsTest)
#include "PaneHeaderViewsTest.moc"
