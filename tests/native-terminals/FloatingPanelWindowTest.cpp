// Floating panels as the user sees them, against the reference daemon over
// real tmux: a tool window on one pane with its own viewer, its transcript
// and composer; links in the transcript opened on a click; the ended pane
// with "Open a shell here"; a pasted picture staged for the pane; and the
// layers each viewer state shows.

#include "support/TestWait.h"
#include "support/ViewerDaemonWorld.h"

#include <NativeTerminals/FloatingPanelLayers.h>
#include <NativeTerminals/FloatingPanelWindow.h>
#include <NativeTerminals/FloatingTerminalPanelManager.h>
#include <NativeTerminals/QuickFloatingPanel.h>
#include <NativeTerminals/TerminalEmulatorPanelManager.h>
#include <NativeTerminals/TerminalComposer.h>
#include <NativeTerminals/TranscriptCanvas.h>
#include <Platform/InMemoryUrlOpener.h>
#include <TerminalViewer/LocalPaneUploadStager.h>
#include <UiKit/VovevTheme.h>
#include <UiKit/WallpaperPreferences.h>

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>

#include "support/AgentStubPane.h"
#include "support/AsyncWait.h"
#include "support/QmlRenderer.h"
#include "support/TestMain.h"

#include <QMimeData>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

// The layer table keeps these types in QVariant columns, which needs them declared as metatypes,
// and the macro must stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<AwaitingPrompt>)
Q_DECLARE_METATYPE(FloatingPanelLayers)

namespace {

// Upper limit for waits that pass through the daemon and tmux. The waits end as soon as their
// condition holds, so a generous value costs time only on failure.
constexpr int kPanelWaitMs = 15000;

// Trimming removes the newline after the last line, and also the blank rows at both ends of a
// captured screen.
QString tmuxText(const QStringList &args)
{
    return QString::fromUtf8(DaemonFixture::tmux(args)).trimmed();
}

QStringList livePaneIds()
{
    return tmuxText({QStringLiteral("list-panes"), QStringLiteral("-a"), QStringLiteral("-F"), QStringLiteral("#{pane_id}")})
        .split(u'\n', Qt::SkipEmptyParts);
}

// Keys go to the item with the keyboard focus, so that must be set first. Each character is sent
// as Latin-1, where one outside that range turns into 0, so the text has to stay within it.
void typeIntoWindow(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// A manager whose panels are real windows over the test's world.
struct PanelRig {
    // Borrowed, as are the services taken from it, so the rig has to be destroyed before the
    // test's world stops.
    ViewerModelWorld &world;
    // Records addresses instead of opening them, which lets a test check that nothing was opened.
    InMemoryUrlOpener browser;
    QQmlEngine engine;
    std::unique_ptr<ControlPlaneClient> control;
    std::unique_ptr<QuickFloatingPanelFactory> panels;
    std::unique_ptr<FloatingTerminalPanelManager> manager;

    explicit PanelRig(ViewerModelWorld &world_)
        : world(world_)
    {
        // QML modules are looked up in the program's resources, and the path must be in place
        // before the factory loads the first window with this engine.
        engine.addImportPath(QStringLiteral("qrc:/"));
        control = std::make_unique<ControlPlaneClient>(ControlPlaneClient::defaultSocketPath(), std::nullopt, 10.0);
        panels = std::make_unique<QuickFloatingPanelFactory>(
            engine, FloatingPanelServices{world.machines, world.account, world.relaySettings, world.language,
                                          world.defaults, browser, ControlPlaneClient::defaultSocketPath(),
                                          std::nullopt, nullptr});
        manager = std::make_unique<FloatingTerminalPanelManager>(*control, *panels);
    }
    ~PanelRig()
    {
        // The manager goes first because it uses the factory. The engine that both depend on is
        // destroyed after this body, together with the other members.
        manager.reset();
        panels.reset();
    }

    QuickFloatingPanel *open(const QString &paneId, const QString &title)
    {
        manager->open(paneId, title, false);
        return qobject_cast<QuickFloatingPanel *>(manager->panel(paneId));
    }
    // Opened, shown and ready to send to its pane; null when it is not.
    QuickFloatingPanel *openReady(const QString &paneId, const QString &title)
    {
        QuickFloatingPanel *panel = open(paneId, title);
        // Both waits can run out. The second covers the viewer getting ready on its pane, before
        // which a test's typed or pasted input could not be sent.
        if (!panel || !QTest::qWaitForWindowExposed(panel->window())
            || !TestWait::until([panel] { return panel->model()->canSend(); }, kPanelWaitMs))
            return nullptr;
        return panel;
    }
    static QQuickItem *find(QuickFloatingPanel *panel, const char *name)
    {
        // Null when no item has the name. Tests use this both ways: to reach an item, and to show
        // that one has been removed and not just hidden.
        return QmlRenderer::findItem(panel->window()->contentItem(), QString::fromLatin1(name));
    }
    static TerminalComposer *composer(QuickFloatingPanel *panel)
    {
        QQuickItem *bar = find(panel, "floatingPanelComposer");
        // The bar keeps its content in an item property, which may be empty, so each step is
        // checked and a panel without a composer gives null.
        QObject *item = bar ? bar->property("item").value<QObject *>() : nullptr;
        return item ? item->property("composer").value<TerminalComposer *>() : nullptr;
    }
};

} // namespace

class FloatingPanelWindowTest : public QObject {
    Q_OBJECT

    ViewerDaemonWorld m_peers;

private Q_SLOTS:
    // Runs before each test, so each one starts its own daemon and tmux. start returns the reason
    // for a failure, and an empty text means success.
    void init()
    {
        const QString failure = m_peers.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    // Qt Test calls this after a failed test too. A rig local to the test is already gone by then.
    void cleanup() { m_peers.stop(); }

    // A task card's panel on a real pane: a tool window kept on top, its own
    // viewer on the pane, what the composer sends runs there and the output
    // comes back to the transcript, the composer shows the pane's live status;
    // opening the pane again only retitles it.
    void aPanelMirrorsItsPaneAndSendsToIt()
    {
        const QString pane = ViewerModelWorld::plainPane(QStringLiteral("task"));
        QVERIFY(!pane.isEmpty());
        PanelRig rig(*m_peers.world);
        // The markup must come through as plain characters: a header that read it as rich text
        // would swallow the tags.
        QuickFloatingPanel *panel = rig.open(pane, QStringLiteral("Fix the <b>login</b> flow"));
        QVERIFY(panel);
        FloatingPanelWindow *window = panel->window();
        QVERIFY(window->flags().testFlag(Qt::Tool));
        QVERIFY(window->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->title(), QStringLiteral("Fix the <b>login</b> flow"));
        QCOMPARE(window->subtitle(), QStringLiteral("tmux pane ") + pane);
        QCOMPARE(PanelRig::find(panel, "floatingPanelTitle")->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(PanelRig::find(panel, "floatingPanelPaneId")->property("text").toString(), pane);
        QCOMPARE(window->position(),
                 TerminalEmulatorPanelManager::cascadedTopLeft(window->screen()->availableGeometry(), window->size(), 0));
        QCOMPARE(panel->model()->host(), TerminalViewerModel::Host::FloatingPanel);
        QTRY_VERIFY_WITH_TIMEOUT(panel->model()->canSend(), kPanelWaitMs);
        QCOMPARE(panel->model()->selectedPaneIdText(), pane);
        // The surface's remembered selection is left alone.
        QVERIFY(!panel->model()->persistedSelectedPaneId());

        QQuickItem *field = PanelRig::find(panel, "composerField");
        QVERIFY(field);
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        // The shell computes 6*7, so floating-42 can come only from the command's output; the
        // typed line, echoed by the terminal, holds the formula.
        typeIntoWindow(window, QStringLiteral("echo floating-$((6*7))"));
        QTest::keyClick(window, Qt::Key_Return);
        TranscriptCanvas *canvas = window->transcriptCanvas();
        QTRY_VERIFY_WITH_TIMEOUT(canvas->rawLines().contains(QStringLiteral("floating-42")), kPanelWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(PanelRig::composer(panel)->draft().isEmpty(), 5000);
        // The header ends with the pane's live status.
        QQuickItem *status = PanelRig::find(panel, "floatingPanelLiveStatus");
        QVERIFY(status);
        // The status item can be null for a while and its text can arrive later still, so both are
        // tested inside one polled condition.
        QTRY_VERIFY(status->property("item").value<QQuickItem *>()
                    && status->property("item").value<QQuickItem *>()->property("text").toString().size() > 0);
        QVERIFY(!window->paneEnded());
        QVERIFY(window->composerShown());
        // The composer's key strip ends with the panel's live status of the pane.
        QQuickItem *stripStatus = PanelRig::find(panel, "composerLiveStatus");
        // The header has a live status of its own; the ancestor check makes sure that this one
        // belongs to the composer bar.
        QVERIFY(stripStatus && PanelRig::find(panel, "floatingPanelComposer")->isAncestorOf(stripStatus));
        QTRY_VERIFY(stripStatus->property("item").value<QQuickItem *>());
        QQuickItem *stripIndicator = stripStatus->property("item").value<QQuickItem *>();
        QTRY_VERIFY(stripIndicator->isVisible() && stripIndicator->width() > 0);
        QVERIFY(stripIndicator->property("text").toString().startsWith(QLatin1String("Live"))
                || stripIndicator->property("text").toString().startsWith(QLatin1String("Idle")));

        // Light and dark, for review.
        auto *theme = qobject_cast<VovevThemeAttached *>(
            qmlAttachedPropertiesObject<VovevTheme>(PanelRig::find(panel, "floatingPanelContent"), true));
        // Both images come from the same window, with the scheme switched on its content item. The
        // check only needs a picture to exist; how it looks is left to the saved files.
        for (auto scheme : {VovevThemeAttached::Light, VovevThemeAttached::Dark}) {
            theme->setScheme(scheme);
            const QImage image = QmlRenderer::grab(window);
            QVERIFY(!image.isNull());
            QmlRenderer::saveToTestOutput(image, scheme == VovevThemeAttached::Dark ? QStringLiteral("floating-panel-dark.png")
                                                                                   : QStringLiteral("floating-panel-light.png"));
        }

        // Again from another card: the same window, retitled; its header keeps the first title.
        rig.manager->open(pane, QStringLiteral("Second card"), false);
        QCOMPARE(rig.manager->panelCount(), 1);
        QCOMPARE(rig.manager->panel(pane), panel);
        QCOMPARE(window->title(), QStringLiteral("Second card"));
        QCOMPARE(window->taskTitle(), QStringLiteral("Fix the <b>login</b> flow"));

        // Closing stops its viewer and leaves a task's pane running.
        window->close();
        QCOMPARE(rig.manager->panelCount(), 0);
        QVERIFY(livePaneIds().contains(pane));
    }

    // Links in the transcript open in the browser only when clicked, and only web addresses are links.
    void aClickedWebLinkOpensInTheBrowser()
    {
        const QString pane = ViewerModelWorld::plainPane(QStringLiteral("links"));
        PanelRig rig(*m_peers.world);
        QuickFloatingPanel *panel = rig.openReady(pane, QStringLiteral("Docs"));
        QVERIFY(panel);
        // The addresses are arguments to printf, apart from the words around them, so the complete
        // sentence appears only in the output and not in the echoed command.
        DaemonFixture::tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane,
                             QStringLiteral("printf 'see %s and %s\\n' https://example.com/docs ftp://example.com/x"),
                             QStringLiteral("Enter")});
        TranscriptCanvas *canvas = panel->window()->transcriptCanvas();
        QTRY_VERIFY_WITH_TIMEOUT(canvas->rawLines().contains(QStringLiteral("see https://example.com/docs and ftp://example.com/x")),
                                 kPanelWaitMs);
        QQuickItem *text = PanelRig::find(panel, "transcriptText");
        // The text item may trail the canvas's raw lines, and the click positions are computed
        // from what it shows.
        QTRY_VERIFY_WITH_TIMEOUT(text->property("text").toString().contains(QStringLiteral("ftp://example.com/x")), 5000);
        QVERIFY(rig.browser.opened().isEmpty());

        const auto clickAt = [&](const QString &needle) {
            const QString shown = text->property("text").toString();
            // The last match is in the printed line, as the addresses also stand in the echoed
            // command above it. Three characters further on lies inside the address, away from its
            // edge.
            const int at = int(shown.lastIndexOf(needle)) + 3;
            QRectF rect;
            QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, rect), Q_ARG(int, at));
            // Scrolled into view as a reader would: with a taller font the pane's
            // blank rows below push the line above the visible area.
            QQuickItem *flick = text->parentItem()->parentItem();
            // The text's parent is the flickable's content item, and the next one up is the
            // flickable itself. The line is put 8 pixels below the top; close to the start of the
            // text the offset is held at 0.
            flick->setProperty("contentY", qMax(0.0, text->y() + rect.top() - 8));
            // Mapped only after the scroll, since moving the content changes where the line sits
            // in the scene.
            const QPoint point = text->mapToScene(rect.center()).toPoint();
            // Where the transcript shows it, not under the header.
            QVERIFY(PanelRig::find(panel, "floatingPanelTerminalArea")->contains(
                PanelRig::find(panel, "floatingPanelTerminalArea")->mapFromScene(point)));
            QTest::mouseClick(panel->window(), Qt::LeftButton, Qt::NoModifier, point);
        };
        clickAt(QStringLiteral("ftp://example.com/x"));
        // There is no change to poll for here, so events run for a moment to let an unwanted
        // opening show itself.
        TestWait::run(100);
        QVERIFY(rig.browser.opened().isEmpty());
        clickAt(QStringLiteral("https://example.com/docs"));
        QTRY_COMPARE(rig.browser.opened(), QList<QUrl>{QUrl(QStringLiteral("https://example.com/docs"))});
        panel->window()->close();
    }

    // The pane ended: its last output stays under the ended notice, the
    // composer goes, and "Open a shell here" puts a fresh shell in the panel,
    // owned by it and killed when it closes.
    void anEndedPaneOffersAShellOwnedByThePanel()
    {
        // Leaves tmux a live pane after the other one is killed; by default tmux exits with its
        // last session.
        ViewerModelWorld::plainPane(QStringLiteral("keeper"));
        const QString pane = ViewerModelWorld::plainPane(QStringLiteral("ending"));
        PanelRig rig(*m_peers.world);
        QuickFloatingPanel *panel = rig.openReady(pane, QStringLiteral("Short task"));
        QVERIFY(panel);
        FloatingPanelWindow *window = panel->window();
        DaemonFixture::tmux({QStringLiteral("kill-pane"), QStringLiteral("-t"), pane});
        QTRY_VERIFY_WITH_TIMEOUT(window->paneEnded(), kPanelWaitMs);
        QVERIFY(!window->composerShown());
        QTRY_VERIFY(PanelRig::find(panel, "floatingPanelEnded")->isVisible());
        // The field has left the item tree; if it were only hidden, find would still return it.
        QVERIFY(!PanelRig::find(panel, "composerField"));
        QQuickItem *button = PanelRig::find(panel, "openShellHere");
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->property("text").toString(), QStringLiteral("Open a shell here"));
        QmlRenderer::saveToTestOutput(QmlRenderer::grab(window), QStringLiteral("floating-panel-ended.png"));

        // Emits the button's signal directly, so the test needs no pointer position. The window
        // must report the opening by the time this returns, as the next check does not wait, and
        // the disabled button keeps a second shell from being asked for meanwhile.
        QMetaObject::invokeMethod(button, "clicked");
        QVERIFY(window->openingShell());
        QCOMPARE(button->property("text").toString(), QStringLiteral("Opening shell…"));
        QVERIFY(!button->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!window->openingShell(), kPanelWaitMs);
        const QString shell = panel->model()->selectedPaneIdText();
        QVERIFY(shell != pane);
        QCOMPARE(window->subtitle(), QStringLiteral("tmux pane ") + shell);
        // The window keeps the id of the pane it was opened on, while the viewer's selection and
        // the subtitle move on to the shell.
        QCOMPARE(window->paneId(), pane);
        QVERIFY(rig.manager->isOwned(shell));
        QTRY_VERIFY_WITH_TIMEOUT(!window->paneEnded() && window->composerShown(), kPanelWaitMs);

        QSignalSpy killed(rig.manager.get(), &FloatingTerminalPanelManager::ownedPaneKilled);
        window->close();
        QVERIFY(killed.wait(kPanelWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!livePaneIds().contains(shell), kPanelWaitMs);
    }

    // An agent waiting on a choice: the card shows its question and
    // answers; a click answers through the panel's own viewer.
    void theAwaitingCardAnswersThePane()
    {
        // The stub agent gets its prompt's id and the options as a JSON list. The third option
        // holds tags, to check that the card keeps them as they are.
        const QString pane = AgentStubPane::start(
            QStringLiteral("asking"), {QStringLiteral("--id"), QStringLiteral("pick-7"), QStringLiteral("--options"),
                                       QStringLiteral(R"(["1: Ship it","2: Wait","3: <i>Later</i>"])")});
        PanelRig rig(*m_peers.world);
        QuickFloatingPanel *panel = rig.openReady(pane, QStringLiteral("Release"));
        QVERIFY(panel);
        FloatingPanelWindow *window = panel->window();
        QTRY_VERIFY_WITH_TIMEOUT(window->awaitingCardShown(), kPanelWaitMs);
        QTRY_VERIFY(PanelRig::find(panel, "awaitingOption_2"));
        QQuickItem *question = PanelRig::find(panel, "awaitingQuestion");
        QVERIFY(question && question->isVisible());
        QCOMPARE(question->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(PanelRig::find(panel, "awaitingOption_3")->property("text").toString().contains(QStringLiteral("<i>Later</i>")));
        QmlRenderer::saveToTestOutput(QmlRenderer::grab(window), QStringLiteral("floating-panel-awaiting.png"));

        QMetaObject::invokeMethod(PanelRig::find(panel, "awaitingOption_2"), "clicked");
        // A vanished card does not prove that the pane got the answer, so the screen is read below
        // for the agent's own line.
        QTRY_VERIFY_WITH_TIMEOUT(!window->awaitingCardShown(), kPanelWaitMs);
        QVERIFY(panel->model()->answers()->answerErrorText().isEmpty());
        // The agent takes the option as its menu does and resolves its prompt.
        QTRY_VERIFY_WITH_TIMEOUT(tmuxText({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), pane})
                                     .contains(QStringLiteral("answer: 2")),
                                 kPanelWaitMs);
        window->close();
    }

    // A picture pasted for a pane of this machine becomes a private file in
    // the pane's staging folder, and its quoted path joins the draft.
    void aPastedPictureIsStagedForThePane()
    {
        const QString pane = ViewerModelWorld::plainPane(QStringLiteral("paste"));
        PanelRig rig(*m_peers.world);
        QuickFloatingPanel *panel = rig.openReady(pane, QStringLiteral("Screenshot"));
        QVERIFY(panel);
        TerminalComposer *composer = PanelRig::composer(panel);
        QVERIFY(composer);
        composer->setDraft(QStringLiteral("look at"));

        QImage picture(32, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QMimeData mime;
        mime.setImageData(picture);
        composer->paste(&mime);
        // The picture may still be on its way when paste returns. Once it is staged, the draft
        // holds the old text, a space and the path in single quotes.
        QTRY_VERIFY_WITH_TIMEOUT(composer->draft().startsWith(QStringLiteral("look at '")), kPanelWaitMs);
        QCOMPARE(composer->pendingImageCount(), 0);
        // The old text, the space and the opening quote make nine characters; dropping those and
        // the closing quote leaves the bare path.
        const QString path = composer->draft().mid(9).chopped(1);
        QVERIFY2(path.startsWith(LocalPaneUploadStager::live().root() + QLatin1Char('/')), qPrintable(path));
        // The staging folder lies under the test's temporary home, so the picture does not land in
        // the user's real folders.
        QVERIFY(path.startsWith(TempHome::current()->root()));
        QCOMPARE(QImage(path).size(), picture.size());
        // The mask leaves just the read bits of group and others, and both must be off; the
        // owner's rights are not checked.
        QCOMPARE(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());

        // Sent as text: the shell in the pane reads the staged file.
        composer->setDraft(QStringLiteral("wc -c < '") + path + QStringLiteral("' | sed 's/^/bytes-/'"));
        composer->submit();
        // The prefix ties the number to this command: the echoed line holds the sed expression and
        // not the size itself.
        const QString bytes = QStringLiteral("bytes-") + QString::number(QFileInfo(path).size());
        QTRY_VERIFY_WITH_TIMEOUT(panel->window()->transcriptCanvas()->rawLines().contains(bytes), kPanelWaitMs);
        panel->window()->close();
    }

    // The wallpaper behind the transcript is dimmed by the terminal
    // background's transparency (not the wallpaper's), with the floor that
    // terminal text needs.
    void theBackdropDimsByTheTerminalTransparency_data()
    {
        QTest::addColumn<double>("terminalTransparency");
        QTest::addColumn<double>("dim");
        // The rows fit dim = 1.75 - 1.25 * transparency: 0.7 gives 1.75 - 0.875 = 0.875, and the
        // limits 0.12 and 1.08 give 1.6 and 0.4.
        QTest::newRow("the default") << 0.7 << 0.875;
        QTest::newRow("0.12 or lower: the most") << 0.12 << 1.6;
        QTest::newRow("1.08 or higher: the least") << 1.08 << 0.4;
    }
    void theBackdropDimsByTheTerminalTransparency()
    {
        QFETCH(double, terminalTransparency);
        QFETCH(double, dim);
        WallpaperPreferences *preferences = WallpaperPreferences::shared();
        // None of the rows uses this value for the terminal, so a backdrop dimmed by the
        // wallpaper's own transparency would miss the expected number.
        QVERIFY(preferences->setTransparency(0.2));
        QVERIFY(DesktopIsolation::defaults().setValue(WallpaperPreferences::terminalTransparencyKey, terminalTransparency));
        // The terminal value went straight into the stored defaults, past the shared preferences
        // object, which picks it up on reload.
        preferences->reload();
        // The preferences object is shared and outlasts this test, so the guard removes both keys
        // and reloads even when a check below returns early.
        const auto restore = qScopeGuard([preferences] {
            DesktopIsolation::defaults().remove(WallpaperPreferences::transparencyKey);
            DesktopIsolation::defaults().remove(WallpaperPreferences::terminalTransparencyKey);
            preferences->reload();
        });
        PanelRig rig(*m_peers.world);
        QuickFloatingPanel *panel = rig.open(ViewerModelWorld::plainPane(QStringLiteral("dim")), QStringLiteral("Dim"));
        QVERIFY(panel);
        QQuickItem *backdrop = PanelRig::find(panel, "floatingPanelBackdrop");
        QVERIFY(backdrop);
        QVERIFY(qFuzzyCompare(backdrop->property("dimAmount").toDouble(), dim));
        QVERIFY(backdrop->property("appliesTerminalTextFloor").toBool());
        panel->window()->close();
    }

    void layersForEachViewerState_data()
    {
        QTest::addColumn<ViewerState>("state");
        QTest::addColumn<LoadState>("phase");
        QTest::addColumn<std::optional<AwaitingPrompt>>("prompt");
        QTest::addColumn<FloatingPanelLayers>("expected");
        // Only the style varies; the id and the question stay fixed because the expected layers
        // turn on the kind of prompt.
        const auto prompt = [](ApprovalSelectionStyle style) {
            return std::optional(AwaitingPrompt{QStringLiteral("p1"), QStringLiteral("Proceed?"), {}, style, std::nullopt});
        };
        const auto layers = [](bool ended, bool loading, bool empty, bool card) {
            return FloatingPanelLayers{ended, loading, empty, card, !ended};
        };
        QTest::newRow("loading") << ViewerState::streamingRunning() << LoadState::loading() << std::optional<AwaitingPrompt>()
                                 << layers(false, true, false, false);
        QTest::newRow("no output yet") << ViewerState::streamingIdle() << LoadState::empty() << std::optional<AwaitingPrompt>()
                                       << layers(false, false, true, false);
        QTest::newRow("numbered prompt") << ViewerState::streamingRunning() << LoadState::loaded()
                                         << prompt(ApprovalSelectionStyle::Numbered) << layers(false, false, false, true);
        QTest::newRow("free text prompt") << ViewerState::streamingIdle() << LoadState::loaded()
                                          << prompt(ApprovalSelectionStyle::FreeTextPrompt) << layers(false, false, false, true);
        // A prompt is present here as in the two rows above, but its style keeps the card away.
        QTest::newRow("team signal: no card") << ViewerState::streamingIdle() << LoadState::loaded()
                                              << prompt(ApprovalSelectionStyle::CrewSignal) << layers(false, false, false, false);
        QTest::newRow("attention: no card") << ViewerState::streamingIdle() << LoadState::loaded()
                                            << prompt(ApprovalSelectionStyle::Attention) << layers(false, false, false, false);
        // In a live pane the loading phase would bring up its notice, and a prompt is waiting too;
        // the ended state overrides both.
        QTest::newRow("ended: no card, no composer, no notices")
            << ViewerState::paneEnded() << LoadState::loading() << prompt(ApprovalSelectionStyle::YesNo) << layers(true, false, false, false);
    }
    void layersForEachViewerState()
    {
        QFETCH(ViewerState, state);
        QFETCH(LoadState, phase);
        QFETCH(std::optional<AwaitingPrompt>, prompt);
        QFETCH(FloatingPanelLayers, expected);
        QVERIFY(FloatingPanelLayers::decide(state, phase, prompt) == expected);
    }
};

VORLIX_TEST_MAIN_GUI(FloatingPanelWindowTest)
#include "FloatingPanelWindowTest.moc"
