// The terminal column over the reference daemon's real tmux panes: in raw
// mode it shows the selected pane in the live terminal and makes a new one
// when the selection changes, and the live terminal takes attachment paths
// for its pane; a pane that ends keeps its last output under the ended card
// and gets no live terminal; the pane shortcuts (Ctrl+Shift) act with the
// keyboard focus inside the web terminal; chat mode shows the transcript
// canvas with the composer, whose key strip ends with the pane's live status;
// an empty state carries out its action; the awaiting card answers the agent
// through the viewer model. The live pane, the ended pane, chat mode, an
// empty state and the card are rendered in light and dark.

#include "WebEngineTestMain.h"

#include "ViewerModelWorld.h"
#include "support/AgentStubPane.h"
#include "support/QmlRenderer.h"

#include <LiveTerminal/MacRealTerminalSurfaceStore.h>
#include <LiveTerminal/TerminalPageCall.h>
#include <Panes/PaneListStore.h>
#include <Platform/InMemoryUrlOpener.h>
#include <TerminalViewer/ImageAttachmentController.h>
#include <TerminalViewer/LiveTerminalSurfaceMaker.h>
#include <TerminalViewer/TerminalColumnPresenter.h>

#include "support/AsyncWait.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QMimeData>
#include <QSignalSpy>

namespace {

// One column in an offscreen window, under a light or dark scheme.
class ColumnWindow {
public:
    ColumnWindow(TerminalViewerModel &model, ImageAttachmentController &images, LiveTerminalSurfaceMaker &maker,
                 bool rawMode, QSize size = QSize(900, 560))
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        component.setData(R"(
import QtQuick
import Vorlix.Panes
import Vorlix.UiKit
import Vorlix.TerminalViewer

Item {
    id: root
    required property TerminalViewerModel viewerModel
    required property ImageAttachmentController imageController
    required property LiveTerminalSurfaceMaker surfaceMaker
    property bool dark: false
    property bool rawMode: true
    property var presented: []
    property int startRequests: 0
    VovevTheme.scheme: dark ? VovevTheme.Dark : VovevTheme.Light
    Rectangle { anchors.fill: parent; color: root.VovevTheme.base }
    TerminalColumn {
        objectName: "column"
        anchors.fill: parent
        viewerModel: root.viewerModel
        imageController: root.imageController
        surfaceMaker: root.surfaceMaker
        rawMode: root.rawMode
        onPresentSurface: id => root.presented = root.presented.concat([id])
        onStartDaemonRequested: root.startRequests += 1
    }
}
)",
                          QUrl(QStringLiteral("qrc:/terminal-column-window.qml")));
        m_root.reset(component.createWithInitialProperties({{QStringLiteral("viewerModel"), QVariant::fromValue(&model)},
                                                             {QStringLiteral("imageController"), QVariant::fromValue(&images)},
                                                             {QStringLiteral("surfaceMaker"), QVariant::fromValue(&maker)},
                                                             {QStringLiteral("rawMode"), rawMode}}));
        m_error = component.errorString();
        if (auto *item = qobject_cast<QQuickItem *>(m_root.get())) {
            m_window.resize(size);
            item->setParentItem(m_window.contentItem());
            item->setSize(QSizeF(size));
            m_window.show();
            m_window.requestActivate();
        }
    }
    ~ColumnWindow() { m_root.reset(); }

    QString error() const { return m_root ? QString() : m_error; }
    QQuickWindow &window() { return m_window; }
    QObject *root() const { return m_root.get(); }
    QQuickItem *item(const char *name) const { return QmlRenderer::findItem(m_window.contentItem(), QString::fromLatin1(name)); }
    bool shows(const char *name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible() && found->opacity() > 0.99;
    }
    TerminalColumnPresenter *presenter() const { return m_root->findChild<TerminalColumnPresenter *>(); }
    MacRealTerminalSurfaceStore *liveStore() const
    {
        QQuickItem *live = item("liveTerminal");
        return live ? live->property("store").value<MacRealTerminalSurfaceStore *>() : nullptr;
    }
    QString livePane() const
    {
        MacRealTerminalSurfaceStore *store = liveStore();
        return store ? store->view()->coordinator()->paneId() : QString();
    }
    QString screenText() const
    {
        MacRealTerminalSurfaceStore *store = liveStore();
        if (!store)
            return {};
        return AsyncWait::wait(store->view()->host()->evaluate(TerminalPageCall::function(QStringLiteral("__termScreenText")),
                                                               std::chrono::seconds(5)),
                               std::chrono::seconds(6))
            .toString();
    }
    void set(const char *property, const QVariant &value) { m_root->setProperty(property, value); }
    QImage grab() { return QmlRenderer::grab(&m_window); }

private:
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QObject> m_root;
    QString m_error;
};

QString tmuxScreen(const QString &pane)
{
    return QString::fromUtf8(DaemonFixture::tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), pane}));
}

} // namespace

class TerminalColumnTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DaemonFixture> m_daemon;
    std::unique_ptr<ViewerModelWorld> m_world;
    std::shared_ptr<ControlPlaneClient> m_imageClient;
    std::unique_ptr<ImageAttachmentController> m_images;
    InMemoryUrlOpener m_opener;
    std::unique_ptr<LiveTerminalSurfaceMaker> m_maker;

    void saveBoth(ColumnWindow &view, const QString &name)
    {
        for (const bool dark : {false, true}) {
            view.set("dark", dark);
            QTest::qWait(200);
            const QImage image = view.grab();
            QVERIFY(!image.isNull());
            QmlRenderer::saveToTestOutput(image, QStringLiteral("terminal-column-%1-%2.png").arg(name, dark ? "dark" : "light"));
        }
        view.set("dark", false);
    }

    // As the Live Terminal surface does: chat mode is on exactly when raw mode is off.
    std::unique_ptr<TerminalViewerModel> streamingModel(const QString &pane, bool rawMode = true)
    {
        auto model = m_world->makeModel();
        model->setChatModeActive(!rawMode);
        model->select(pane, false);
        model->start();
        const bool streaming = QTest::qWaitFor(
            [&] {
                const auto kind = model->state().kind();
                return kind == ViewerState::Kind::StreamingRunning || kind == ViewerState::Kind::StreamingIdle;
            },
            20000);
        if (!streaming)
            qWarning("the model never streamed: %s", qPrintable(model->state().debugText()));
        return model;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        m_daemon = std::make_unique<DaemonFixture>();
        m_daemon->killTmuxServer();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        m_world = std::make_unique<ViewerModelWorld>();
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        m_imageClient = m_world->newClient();
        m_images = std::make_unique<ImageAttachmentController>(*m_imageClient);

        MacRealTerminalSurfaceStore::Dependencies deps;
        deps.environment = TerminalAttachEnvironment::standard(&m_world->relaySettings, &m_world->defaults, &m_world->language);
        deps.urlOpener = &m_opener;
        deps.language = &m_world->language;
        m_maker = std::make_unique<LiveTerminalSurfaceMaker>(std::move(deps));
    }

    void cleanupTestCase()
    {
        m_maker.reset();
        m_images.reset();
        m_world.reset();
        m_daemon.reset();
    }

    void showsTheSelectedPaneLiveAndFollowsTheSelection()
    {
        const QString left = ViewerModelWorld::plainPane(QStringLiteral("left"));
        const QString right = ViewerModelWorld::plainPane(QStringLiteral("right"));
        QVERIFY(left.startsWith('%') && right.startsWith('%'));
        AgentStubPane::answer(left, QStringLiteral("echo left-$((20+1))"));
        AgentStubPane::answer(right, QStringLiteral("echo right-$((20+2))"));

        auto model = streamingModel(left);
        ColumnWindow view(*model, *m_images, *m_maker, true);
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QCOMPARE(view.presenter()->content(), TerminalColumnPresenter::Content::CanvasStack);
        QTRY_COMPARE_WITH_TIMEOUT(view.livePane(), left, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(view.screenText().contains(QStringLiteral("left-21")), 20000);
        // Raw mode: no transcript canvas and no composer.
        QVERIFY(!view.shows("transcriptCanvasLayer"));
        QVERIFY(!view.item("terminalComposer"));
        saveBoth(view, QStringLiteral("live-pane"));

        // Another pane: a new live terminal for it, the old one gone.
        QPointer<MacRealTerminalSurfaceStore> first = view.liveStore();
        model->selectPane(right, true);
        QTRY_COMPARE_WITH_TIMEOUT(view.livePane(), right, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!first, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(view.screenText().contains(QStringLiteral("right-22")), 20000);

        // The live terminal is where attachment paths for its pane are typed.
        QTRY_VERIFY_WITH_TIMEOUT(view.liveStore()->state().kind() == MacRealTermState::Kind::Ready, 20000);
        QCOMPARE(model->insertAttachmentPaths(QStringLiteral("'/tmp/staged file.png' "), right), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(tmuxScreen(right).contains(QStringLiteral("'/tmp/staged file.png'")), 10000);
        QCOMPARE(model->insertAttachmentPaths(QStringLiteral("x"), left), TerminalViewerModel::InsertFailure::PaneChanged);

        // An image the daemon refuses (a pane it does not have): the pill shows
        // the image error; a click clears it.
        QVERIFY(!view.shows("errorPill"));
        m_images->setTarget(QString(), QStringLiteral("%999"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        m_images->addImage(image);
        QVERIFY(!AsyncWait::wait(m_images->send(QStringLiteral("%999"), QString())));
        QVERIFY(m_images->hasError());
        QTRY_VERIFY(view.shows("errorPill"));
        QCOMPARE(view.item("errorPill")->property("text").toString(), m_images->lastErrorText());
        QMetaObject::invokeMethod(view.item("errorPill"), "clicked");
        QVERIFY(!m_images->hasError());
        QTRY_VERIFY(!view.item("errorPill")->isVisible());
        m_images->setTarget(QString(), QString());
        model->stop();
    }

    void anEndedPaneKeepsItsLastOutputAndAttachesNothing()
    {
        const QString pane = ViewerModelWorld::plainPane(QStringLiteral("ends"));
        QVERIFY(ViewerModelWorld::plainPane(QStringLiteral("ends-other")).startsWith('%'));
        AgentStubPane::answer(pane, QStringLiteral("echo last-$((6*7))-words"));
        auto model = streamingModel(pane);
        ColumnWindow view(*model, *m_images, *m_maker, true);
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QTRY_COMPARE_WITH_TIMEOUT(view.livePane(), pane, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(view.screenText().contains(QStringLiteral("last-42-words")), 20000);

        // Killed: no live terminal is made for a pane that is gone (its attach
        // could only fail and fall back); the output the viewer kept stays
        // under the card.
        DaemonFixture::tmux({QStringLiteral("kill-pane"), QStringLiteral("-t"), pane});
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::paneEnded(), 20000);
        QTRY_VERIFY(view.shows("paneEndedOverlay"));
        QVERIFY(!view.item("liveTerminal"));
        QVERIFY(view.shows("transcriptCanvasLayer"));
        QTRY_VERIFY_WITH_TIMEOUT(view.item("transcriptText")->property("text").toString().contains(QStringLiteral("last-42-words")),
                                 10000);
        QVERIFY(!view.item("terminalComposer"));
        saveBoth(view, QStringLiteral("pane-ended"));
        QVERIFY(!view.item("liveTerminal"));
        model->stop();
    }

    void paneShortcutsActWithTheFocusInTheTerminal()
    {
        for (const char *session : {"sc-a", "sc-b", "sc-c"})
            QVERIFY(ViewerModelWorld::plainPane(QString::fromLatin1(session)).startsWith('%'));
        auto model = m_world->makeModel();
        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(model->paneList()->orderedPaneIds().size() >= 3, 20000);
        const QStringList order = model->paneList()->orderedPaneIds();
        model->selectPane(order.first(), false);

        ColumnWindow view(*model, *m_images, *m_maker, true);
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QTRY_COMPARE_WITH_TIMEOUT(view.livePane(), order.first(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(view.liveStore()->state().kind() == MacRealTermState::Kind::Ready, 20000);

        const auto focusTerminal = [&] {
            QQuickItem *web = view.item("terminalWebView");
            QVERIFY(web);
            web->forceActiveFocus();
            QTRY_VERIFY(view.window().activeFocusItem()
                        && (view.window().activeFocusItem() == web || web->isAncestorOf(view.window().activeFocusItem())));
        };
        const auto press = [&](Qt::Key key) {
            focusTerminal();
            QTest::keyClick(&view.window(), key, Qt::ControlModifier | Qt::ShiftModifier);
        };

        // Previous from the first wraps to the last; next from the last wraps to the first.
        press(Qt::Key_BracketLeft);
        QTRY_COMPARE(model->selectedPaneIdText(), order.last());
        QTRY_COMPARE_WITH_TIMEOUT(view.livePane(), order.last(), 10000);
        press(Qt::Key_BracketRight);
        QTRY_COMPARE(model->selectedPaneIdText(), order.first());
        press(Qt::Key_BracketRight);
        QTRY_COMPARE(model->selectedPaneIdText(), order.at(1));
        press(Qt::Key_3);
        QTRY_COMPARE(model->selectedPaneIdText(), order.at(2));
        // A digit beyond the roster does nothing.
        press(Qt::Key_9);
        QTest::qWait(300);
        QCOMPARE(model->selectedPaneIdText(), order.at(2));
        // The remembered choice is the pane picked by a shortcut.
        QCOMPARE(model->persistedSelectedPaneId(), order.at(2));

        // A plain Ctrl key stays with the terminal: the selection does not move.
        focusTerminal();
        QTest::keyClick(&view.window(), Qt::Key_BracketRight, Qt::ControlModifier);
        QTest::qWait(300);
        QCOMPARE(model->selectedPaneIdText(), order.at(2));

        // While another surface is shown the shortcuts rest.
        view.item("column")->setProperty("surfaceIsActive", false);
        press(Qt::Key_1);
        QTest::qWait(300);
        QCOMPARE(model->selectedPaneIdText(), order.at(2));
        model->stop();
    }

    void chatModeShowsTheCanvasWithTheComposer()
    {
        const QString pane = ViewerModelWorld::plainPane(QStringLiteral("chat"));
        // Another pane stays, so the end of this one is a pane that ended, not an empty roster.
        QVERIFY(ViewerModelWorld::plainPane(QStringLiteral("chat-other")).startsWith('%'));
        AgentStubPane::answer(pane, QStringLiteral("echo chat-$((6*7))"));
        auto model = streamingModel(pane, false);
        ColumnWindow view(*model, *m_images, *m_maker, false);
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QTRY_VERIFY(view.item("terminalComposer"));
        QVERIFY(!view.item("liveTerminal"));
        QQuickItem *text = view.item("transcriptText");
        QVERIFY(text);
        QTRY_VERIFY_WITH_TIMEOUT(text->property("text").toString().contains(QStringLiteral("chat-42")), 20000);
        // The composer's key strip ends with the pane's live status.
        QQuickItem *status = QmlRenderer::findItem(view.item("terminalComposer"), QStringLiteral("liveStatusText"));
        QVERIFY(status);
        QTRY_VERIFY_WITH_TIMEOUT(status->isVisible()
                                     && (status->property("text").toString().startsWith(QStringLiteral("Live"))
                                         || status->property("text").toString().startsWith(QStringLiteral("Idle"))),
                                 20000);

        // The composer is the viewer's: its attach button takes images for the pane.
        QCOMPARE(view.item("terminalComposer")->property("imageController").value<QObject *>(), m_images.get());
        QTRY_VERIFY(view.item("attachImage")->isEnabled());

        // Reading further up unpins the canvas; Ctrl+Shift+Down jumps back to
        // the live output, except in the composer, whose own key it is.
        auto *canvas = view.item("transcriptCanvas")->property("canvas").value<QObject *>();
        QVERIFY(canvas);
        QMetaObject::invokeMethod(canvas, "viewportChanged", Q_ARG(double, 10000), Q_ARG(double, 0), Q_ARG(double, 100));
        QTRY_VERIFY(!model->transcript()->isPinnedToBottom());
        QQuickItem *field = view.item("terminalComposer")->property("field").value<QQuickItem *>();
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(&view.window(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::qWait(100);
        QVERIFY(!model->transcript()->isPinnedToBottom());
        view.item("terminalArea")->forceActiveFocus();
        QTRY_VERIFY(!field->hasActiveFocus());
        QTest::keyClick(&view.window(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(model->transcript()->isPinnedToBottom());

        // A drag with files over the terminal area marks it targeted (and says
        // so in the log) and shows the drop overlay; one with plain text does
        // not; a drop goes to the file-drop handler, which (in chat mode) puts
        // the staged path into the composer.
        const QPoint centre = view.item("terminalArea")->mapToScene(QPointF(100, 100)).toPoint();
        QMimeData words;
        words.setText(QStringLiteral("words"));
        QDragEnterEvent textEnter(centre, Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view.window(), &textEnter);
        QVERIFY(!view.item("column")->property("fileDropTargeted").toBool());
        QDragLeaveEvent textLeave;
        QCoreApplication::sendEvent(&view.window(), &textLeave);
        {
            QFile note(TempHome::current()->path(QStringLiteral("notes.txt")));
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write("dropped\n");
        }
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(TempHome::current()->path(QStringLiteral("notes.txt")))});
        QTest::ignoreMessage(QtInfoMsg, "VorlixDrop[i]: main-window isFileDropTargeted=true");
        QDragEnterEvent enter(centre, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view.window(), &enter);
        QVERIFY(view.item("column")->property("fileDropTargeted").toBool());
        QTRY_VERIFY(view.item("terminalFileDropOverlay")->property("shown").toBool());
        QTest::ignoreMessage(QtInfoMsg, "VorlixDrop[i]: main-window isFileDropTargeted=false");
        QDropEvent drop(QPointF(centre), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view.window(), &drop);
        QVERIFY(!view.item("column")->property("fileDropTargeted").toBool());
        QObject *composer = view.item("terminalComposer")->property("composer").value<QObject *>();
        QTRY_VERIFY_WITH_TIMEOUT(composer->property("draft").toString().contains(QStringLiteral("notes.txt")), 15000);
        saveBoth(view, QStringLiteral("chat-mode"));

        // Back to raw mode: the live terminal replaces the canvas, the composer goes.
        view.set("rawMode", true);
        QTRY_COMPARE_WITH_TIMEOUT(view.livePane(), pane, 10000);
        QTRY_VERIFY(!view.item("terminalComposer"));

        // The pane ends: its last output stays under the pane-ended card, with
        // no composer, in a stack of its own.
        view.set("rawMode", false);
        QTRY_VERIFY(view.item("terminalComposer"));
        QPointer<QQuickItem> streamingStack = view.item("canvasStack");
        QVERIFY(streamingStack);
        DaemonFixture::tmux({QStringLiteral("kill-pane"), QStringLiteral("-t"), pane});
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::paneEnded(), 20000);
        QTRY_VERIFY(view.shows("paneEndedOverlay"));
        QVERIFY(!streamingStack);
        QVERIFY(!view.item("terminalComposer"));
        QVERIFY(!view.item("terminalEmptyOverlay")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(view.item("transcriptText")->property("text").toString().contains(QStringLiteral("chat-42")),
                                 10000);
        model->stop();
    }

    void emptyStatesCarryOutTheirAction()
    {
        // A viewer that was never started shows the connecting state, with its spinner.
        auto model = m_world->makeModel();
        ColumnWindow view(*model, *m_images, *m_maker, true);
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QTRY_VERIFY(view.shows("viewerEmptyState"));
        QVERIFY(view.shows("emptyStateSpinner"));
        QVERIFY(!view.item("emptyStateAction")->isVisible());
        QCOMPARE(view.item("emptyStateTitle")->property("text").toString(), QStringLiteral("Connecting…"));

        // No panes on the daemon: the team page is offered.
        m_daemon->killTmuxServer();
        model->start();
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::noPanes(), 20000);
        QTRY_COMPARE(view.item("emptyStateTitle")->property("text").toString(), QStringLiteral("No active agents yet"));
        QQuickItem *action = view.item("emptyStateAction");
        QTRY_VERIFY(action->isVisible());
        saveBoth(view, QStringLiteral("no-panes"));
        QMetaObject::invokeMethod(action, "clicked");
        QCOMPARE(view.root()->property("presented").toStringList(), QStringList{QStringLiteral("crew-control")});

        // The daemon stops: "Start Vorlix" is offered until the supervisor sees it run.
        QVERIFY(m_daemon->stop());
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::daemonNotRunning(), 20000);
        QTRY_COMPARE(view.item("emptyStateTitle")->property("text").toString(), QStringLiteral("Vorlix isn't running"));
        action = view.item("emptyStateAction");
        QTRY_VERIFY(action->isVisible());
        QCOMPARE(action->property("text").toString(), QStringLiteral("Start Vorlix"));
        QMetaObject::invokeMethod(action, "clicked");
        QCOMPARE(view.root()->property("startRequests").toInt(), 1);
        view.item("column")->setProperty("daemonRunning", true);
        QTRY_VERIFY(!view.item("emptyStateAction")->isVisible());
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        QTRY_COMPARE_WITH_TIMEOUT(model->state(), ViewerState::noPanes(), 20000);
        model->stop();
    }

    void awaitingCardAnswersTheAgent()
    {
        const QString pane = AgentStubPane::start(
            QStringLiteral("ask"), {QStringLiteral("--id"), QStringLiteral("card-1"), QStringLiteral("--question"),
                                    QStringLiteral("Deploy <b>now</b>?"), QStringLiteral("--options"),
                                    QStringLiteral(R"(["1: Ship it","2: Not now","3: Later"])")});
        QVERIFY(pane.startsWith('%'));
        auto model = streamingModel(pane);
        ColumnWindow view(*model, *m_images, *m_maker, true);
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QTRY_VERIFY_WITH_TIMEOUT(view.shows("awaitingCard"), 20000);
        QCOMPARE(view.item("approvalQuestion")->property("text").toString(), QStringLiteral("Deploy <b>now</b>?"));
        QVERIFY(!view.item("approvalReplyArea")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(view.screenText().contains(QStringLiteral("Reading the project")), 20000);
        saveBoth(view, QStringLiteral("awaiting-card"));

        // The second option reaches the agent as its number; once the agent
        // takes it (this one reads a line) and resolves its prompt, the card goes.
        QQuickItem *option = view.item("approvalOption2");
        QVERIFY(option);
        QMetaObject::invokeMethod(option, "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(tmuxScreen(pane).trimmed().endsWith(QLatin1Char('2')), 15000);
        QCOMPARE(model->answers()->answerError(), std::nullopt);
        DaemonFixture::tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("Enter")});
        QTRY_VERIFY_WITH_TIMEOUT(tmuxScreen(pane).contains(QStringLiteral("answer: 2")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!model->answers()->awaitingPrompt(), 15000);
        QTRY_VERIFY(!view.item("awaitingCard"));
        model->stop();
    }
};

VORLIX_TEST_MAIN_WEBENGINE(TerminalColumnTest)
#include "TerminalColumnTest.moc"
