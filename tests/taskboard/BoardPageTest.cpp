// The task board in the app's own composition, on the relay peer's task
// board and the reference daemon: the account's tasks in their columns, a
// card dragged with the mouse to the next column (the relay's request, then
// the reloaded board), a card whose pane is this computer's (it jumps there,
// its terminal button co-drives it) and one whose pane is not (no terminal
// action), the detail sheet with its actions, and the local task file while
// signed out (read-only). Screenshots of the board and the sheet go to the
// test output.

#include "account/AccountTestSupport.h"
#include "support/AppFixture.h"
#include "support/MadeItems.h"
#include "support/AppTestMain.h"
#include "support/Contrast.h"
#include "support/TestWait.h"

#include <Account/RelayAccountStore.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <TaskBoard/LocalTaskFile.h>
#include <TaskBoard/MacTaskBoardStore.h>
#include <relay/RelayTaskPeer.h>

#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QDir>
#include <QPointer>

#include <functional>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using json = nlohmann::json;

class BoardPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<RelayTaskPeer> m_board;

    static json boardTask(const char *id, const char *status, json extra = json::object())
    {
        json value{{"id", id}, {"title", std::string("Task ") + id}, {"status", status}, {"agentTeam", "core"},
                   {"createdAt", "2025-03-05T15:07:09Z"}, {"updatedAt", "2025-03-05T15:07:09.123Z"}};
        value.update(extra);
        return value;
    }

    void signIn()
    {
        using AccountTestSupport::tokenFor;
        RelayAuthTokenStore::save(tokenFor(42));
        const json user{{"id", 42}, {"username", "ann"}, {"email", "ann@example.org"}};
        m_app->relay().on("GET", "/api/auth/me", RelayPeerReply::json(200, user));
        m_app->relay().on("POST", "/api/devices/enroll",
                          RelayPeerReply::json(200, {{"status", "approved"}, {"token", tokenFor(42, "enrolled").toStdString()},
                                                     {"requestId", "r"}}));
    }

    MacTaskBoardStore *boardStore() const
    {
        QQuickItem *page = m_app->item(QStringLiteral("macBoardView"));
        return page ? page->property("store").value<MacTaskBoardStore *>() : nullptr;
    }
    bool showBoard()
    {
        if (!m_app->showMainWindow())
            return false;
        m_app->showSurface(QStringLiteral("account-board"));
        return TestWait::until([&] {
            MacTaskBoardStore *store = boardStore();
            return store && ((store->loadState().isLoaded() || store->loadState().isEmpty()));
        }, 20000);
    }
    bool shows(const QString &name) const
    {
        QQuickItem *found = m_app->item(name);
        return found && found->isVisible();
    }
    // The column (0 To Do ... 3 Done) whose list holds the card, or -1.
    int columnOf(const QString &taskId) const
    {
        QQuickItem *card = m_app->item(QStringLiteral("taskCard-") + taskId);
        for (QQuickItem *up = card; up; up = up->parentItem()) {
            if (up->objectName().startsWith(QLatin1String("kanbanColumn-")))
                return up->objectName().mid(13).toInt();
        }
        return -1;
    }
    QPoint centre(QQuickItem *target) const
    {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    // Whether the card has finished arriving: fully shown and no longer moving.
    static bool settled(QQuickItem *card)
    {
        QPointer<QQuickItem> watched(card);
        QPointF last(-1e9, -1e9);
        int still = 0;
        return TestWait::until(
            [&] {
                if (!watched)
                    return false;
                const QPointF now = watched->mapToScene(QPointF());
                still = now == last && watched->opacity() == 1.0 ? still + 1 : 0;
                last = now;
                return still >= 3;
            },
            5000);
    }
    // Drags with the mouse, in steps, from the middle of one item to
    // another's; `over` runs while the card hovers the target.
    void drag(QQuickItem *from, QQuickItem *to, const std::function<void()> &over = {})
    {
        QVERIFY(settled(from));
        const QPoint start = centre(from);
        const QPoint end = centre(to);
        QTest::mousePress(m_app->window(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 12; ++step) {
            QTest::mouseMove(m_app->window(), start + (end - start) * step / 12);
            TestWait::run(16);
        }
        if (over)
            over();
        QTest::mouseRelease(m_app->window(), Qt::LeftButton, {}, end);
    }

private Q_SLOTS:
    void init()
    {
        AccountTestSupport::useBuiltInBases();
        AppFixture::Options options;
        options.relay = true;
        options.windowSize = QSize(1180, 760);
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        m_board = std::make_unique<RelayTaskPeer>(m_app->relay());
    }
    void cleanup()
    {
        m_app.reset();
        m_board.reset();
        RelayAuthTokenStore::clear();
        QFile::remove(LocalTaskFile::path());
    }

    // Opened, the page confirms the stored session (which loads the
    // account's tasks) and shows the board (which loads them too): the
    // relay is asked for the feed once.
    void openingTheBoardFetchesItsFeedOnce()
    {
        signIn();
        m_board->setTasks(json::array({boardTask("todo", "new")}));
        QVERIFY(showBoard());
        QQuickItem *page = m_app->item(QStringLiteral("relayBoardView"));
        QVERIFY(page);
        const auto *account = page->property("store").value<RelayAccountStore *>();
        QVERIFY(account);
        QTRY_VERIFY(account->tasksState().isLoaded());
        QCOMPARE(account->taskCount(), 1);
        QCOMPARE(boardStore()->topLevelCount(), 1);
        QCOMPARE(m_app->relay().count("GET", "/api/tasks"), 1);
    }

    // A refused feed with nothing read before: the board says why as every
    // page does, with a retry that reads the feed again.
    void aRefusedFeedOffersARetry()
    {
        signIn();
        m_app->relay().on("GET", "/api/tasks", RelayPeerReply::json(500, {{"error", "relay overloaded"}}));
        QVERIFY(m_app->showMainWindow());
        m_app->showSurface(QStringLiteral("account-board"));
        QTRY_VERIFY_WITH_TIMEOUT(boardStore() && boardStore()->loadState().isFailed(), 20000);
        QTRY_VERIFY(shows(QStringLiteral("boardLoadFailed")));
        QQuickItem *failed = m_app->item(QStringLiteral("boardLoadFailed"));
        QCOMPARE(failed->property("message").toString(), boardStore()->loadState().text());
        QVERIFY(failed->property("message").toString().contains(QStringLiteral("relay overloaded")));
        auto *retry = failed->findChild<QQuickItem *>(QStringLiteral("emptyStatePrimary"));
        QVERIFY(retry && retry->isVisible());

        // The relay answers again (its task routes are newer than the refusal).
        m_board = std::make_unique<RelayTaskPeer>(m_app->relay());
        m_board->setTasks(json::array({boardTask("todo", "new")}));
        m_app->click(retry);
        QTRY_VERIFY_WITH_TIMEOUT(shows(QStringLiteral("taskCard-todo")), 20000);
        QVERIFY(!shows(QStringLiteral("boardLoadFailed")));
    }

    void accountTasksInTheirColumns()
    {
        signIn();
        m_board->setTasks(json::array({
            boardTask("todo", "new", {{"priority", "high"}}),
            boardTask("sent-back", "needs_fix", {{"note", "the header still says beta"}, {"workingPane", "%77"}}),
            boardTask("working", "in_progress", {{"result", "half way"}}),
            boardTask("review", "worker_done", {{"result", "✓ done: shipped the fix"}, {"images", {"/api/tasks/review/images/1.png"}}}),
            boardTask("group", "in_progress", {{"rollup", {{"status", "worker_done"}, {"done", 1}, {"total", 2}}}}),
            boardTask("group-a", "worker_done", {{"parentId", "group"}}),
            boardTask("finished", "verified"),
        }));
        m_board->setEvents(QStringLiteral("review"),
                           json::array({{{"id", "e1"}, {"eventType", "created"}, {"actor", "ann"}, {"body", "Make the header say 1.0"},
                                         {"createdAt", "2025-03-05T15:07:09Z"}},
                                        {{"id", "e2"}, {"eventType", "dispatched"}, {"actor", "router"}, {"body", "to core"},
                                         {"createdAt", "2025-03-05T15:08:00Z"}},
                                        {{"id", "e3"}, {"eventType", "status_change"}, {"actor", "core"}, {"body", "worker_done"},
                                         {"createdAt", "2025-03-05T16:00:00Z"}}}));
        QImage shot(120, 80, QImage::Format_RGB32);
        shot.fill(QColor(70, 130, 180));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        shot.save(&buffer, "PNG");
        m_board->setImage(QStringLiteral("/api/tasks/review/images/1.png"), png);
        QVERIFY(showBoard());
        MacTaskBoardStore *store = boardStore();
        QCOMPARE(store->topLevelCount(), 6);
        QTRY_COMPARE(columnOf(QStringLiteral("todo")), 0);
        QCOMPARE(columnOf(QStringLiteral("sent-back")), 0);
        QCOMPARE(columnOf(QStringLiteral("working")), 1);
        QCOMPARE(columnOf(QStringLiteral("review")), 2);
        QCOMPARE(columnOf(QStringLiteral("group")), 2);
        QCOMPARE(columnOf(QStringLiteral("finished")), 3);
        QCOMPARE(columnOf(QStringLiteral("group-a")), -1);  // children are no cards
        QVERIFY(!shows(QStringLiteral("localOnlyNotice")));
        QCOMPARE(m_app->item(QStringLiteral("board-account-identity"))->property("text").toString(),
                 QStringLiteral("ann@example.org"));
        QVERIFY(m_app->render(QStringLiteral("taskboard-board")));

        // The reviewed task's sheet: chips, result, screenshot, Verify and Reopen.
        m_app->click(m_app->item(QStringLiteral("taskCard-review")));
        QTRY_VERIFY(shows(QStringLiteral("taskDetailSheet")));
        QTRY_VERIFY(shows(QStringLiteral("sheetVerify")));
        QVERIFY(shows(QStringLiteral("sheetReopen")));
        QVERIFY(shows(QStringLiteral("sheetResult")));
        QCOMPARE(m_app->item(QStringLiteral("sheetStatusChip"))->property("visible").toBool(), true);
        QTRY_VERIFY(shows(QStringLiteral("sheetThread")));
        QTRY_VERIFY(m_app->item(QStringLiteral("taskImage"))->property("loaded").toBool());
        QVERIFY(m_app->render(QStringLiteral("taskboard-sheet")));

        // Sent back: a note typed, a screenshot pasted (Ctrl+V), then sent;
        // the sheet closes once the relay has it and the board reloaded.
        m_app->click(m_app->item(QStringLiteral("sheetReopen")));
        QTRY_VERIFY(shows(QStringLiteral("reopenComposer")));
        QVERIFY(!shows(QStringLiteral("sheetVerify")));
        m_app->click(m_app->item(QStringLiteral("reopenNote")));
        m_app->type(QStringLiteral("still beta"));
        auto *clipboardImage = new QMimeData;
        clipboardImage->setImageData(shot);
        QGuiApplication::clipboard()->setMimeData(clipboardImage);
        QTest::keyClick(m_app->window(), Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(shows(QStringLiteral("reopenThumbnail-0")));
        QVERIFY(m_app->item(QStringLiteral("reopenThumbnailImage"))->property("composer").value<QObject *>());
        QCOMPARE(m_app->item(QStringLiteral("reopenNote"))->property("text").toString(), QStringLiteral("still beta"));
        QVERIFY(m_app->render(QStringLiteral("taskboard-composer")));
        m_app->click(m_app->item(QStringLiteral("reopenSend")));
        QTRY_VERIFY_WITH_TIMEOUT(!shows(QStringLiteral("taskDetailSheet")), 15000);
        const json sent = m_board->changes().last().body;
        QVERIFY(sent["action"] == "reopen" && sent["note"] == "still beta" && sent["images"].size() == 1);
        QTRY_COMPARE(columnOf(QStringLiteral("review")), 0);
    }

    // A Needs Review card with "High", a long team and a title that wraps:
    // Verify stays whole inside the card while the team and the title elide;
    // the card below starts under it without a scroll; the dragged ghost's
    // title reads on its fill whatever lies under it.
    void crowdedCardsFitTheirColumn()
    {
        signIn();
        const std::string longTitle(160, 'w');
        m_board->setTasks(json::array({
            boardTask("crowded", "worker_done", {{"priority", "high"}, {"agentTeam", std::string(80, 't')},
                                                 {"title", "Make the header say 1.0 " + longTitle + " and more"}}),
            boardTask("below", "worker_done", {{"updatedAt", "2025-03-04T15:07:09Z"}}),
        }));
        QVERIFY(showBoard());
        QTRY_COMPARE(columnOf(QStringLiteral("crowded")), 2);
        QTRY_COMPARE(columnOf(QStringLiteral("below")), 2);
        QQuickItem *card = m_app->item(QStringLiteral("taskCard-crowded"));
        QQuickItem *below = m_app->item(QStringLiteral("taskCard-below"));
        QVERIFY(settled(card) && settled(below));
        QVERIFY(m_app->render(QStringLiteral("taskboard-crowded")));

        auto *verify = card->findChild<QQuickItem *>(QStringLiteral("cardVerify"));
        QVERIFY(verify && verify->isVisible());
        const QRectF verifyInCard = verify->mapRectToItem(card, QRectF(0, 0, verify->width(), verify->height()));
        QVERIFY2(verifyInCard.right() <= card->width() && verify->width() >= verify->implicitWidth(),
                 qPrintable(QStringLiteral("Verify at %1..%2 of %3, %4 of %5 wide").arg(verifyInCard.left()).arg(verifyInCard.right())
                                .arg(card->width()).arg(verify->width()).arg(verify->implicitWidth())));
        QVERIFY(card->findChild<QQuickItem *>(QStringLiteral("cardTitle"))->property("truncated").toBool());
        const auto teamTruncated = [](QQuickItem *of) {
            return of->findChild<QQuickItem *>(QStringLiteral("cardTeam"))->findChild<QQuickItem *>(QStringLiteral("chipLabel"))
                ->property("truncated").toBool();
        };
        QVERIFY(teamTruncated(card));
        QVERIFY(!teamTruncated(below));  // a short team keeps its whole name

        const QRectF cardRect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        const QRectF belowRect = below->mapRectToScene(QRectF(0, 0, below->width(), below->height()));
        QVERIFY2(!cardRect.intersects(belowRect),
                 qPrintable(QStringLiteral("cards overlap: %1+%2 and %3").arg(cardRect.top()).arg(cardRect.height()).arg(belowRect.top())));

        drag(below, m_app->item(QStringLiteral("kanbanColumn-0")), [&] {
            QQuickItem *ghost = nullptr;
            // Lifted, it lies over the window's content.
            for (QQuickItem *found : m_app->window()->contentItem()->childItems()) {
                if (found->objectName() == QLatin1String("cardGhost") && found->isVisible())
                    ghost = found;
            }
            QVERIFY(ghost);
            const auto *fill = ghost->findChild<QQuickItem *>(QStringLiteral("cardGhostFill"));
            const auto *title = ghost->findChild<QQuickItem *>(QStringLiteral("cardGhostTitle"));
            QVERIFY(fill && title);
            const QColor ink = title->property("color").value<QColor>();
            const QColor paint = fill->property("color").value<QColor>();
            for (const QColor under : {QColor(Qt::black), QColor(Qt::white)}) {
                const QColor shown = Contrast::over(paint, under, fill->opacity());
                const double ratio = Contrast::ratio(Contrast::over(ink, shown, fill->opacity() * title->opacity()), shown);
                QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("ghost title %1 on %2: %3:1").arg(ink.name(), shown.name()).arg(ratio)));
            }
        });

        // Verified from its own button, the card leaves for Done.
        m_app->click(verify);
        QTRY_COMPARE_WITH_TIMEOUT(columnOf(QStringLiteral("crowded")), 3, 10000);
    }

    // Dragged to the next column: the relay is asked, the board reloads and
    // shows the card where the relay now has it.
    // An account of 10,000 tasks: the board shows its first cards while only
    // the cards in sight are made, and a column scrolls to its last card.
    void tenThousandTasksShowTheirFirstCardsAndScroll()
    {
        signIn();
        json tasks = json::array();
        for (int i = 0; i < 10000; ++i)
            tasks.push_back(boardTask(("t" + std::to_string(i)).c_str(), i % 2 ? "in_progress" : "new"));
        m_board->setTasks(tasks);
        QVERIFY(showBoard());
        QTRY_VERIFY_WITH_TIMEOUT(shows(QStringLiteral("taskCard-t0")) && shows(QStringLiteral("taskCard-t1")), 10000);
        const auto cardsMade = [&] { return madeItems(m_app->window()->contentItem(), QStringLiteral("taskCard-")); };
        QVERIFY2(cardsMade() < 200, qPrintable(QString::number(cardsMade())));

        auto *cards = m_app->item(QStringLiteral("kanbanColumn-0"))->findChild<QQuickItem *>(QStringLiteral("columnCards"));
        QVERIFY(cards);
        QMetaObject::invokeMethod(cards, "positionViewAtEnd");
        QTRY_VERIFY_WITH_TIMEOUT(shows(QStringLiteral("taskCard-t9998")), 10000);
        QVERIFY2(cardsMade() < 200, qPrintable(QString::number(cardsMade())));
    }

    void aDraggedCardMoves()
    {
        signIn();
        m_board->setTasks(json::array({boardTask("moving", "in_progress"), boardTask("other", "new")}));
        QVERIFY(showBoard());
        QTRY_COMPARE(columnOf(QStringLiteral("moving")), 1);
        const int feeds = m_app->relay().count("GET", "/api/tasks");
        drag(m_app->item(QStringLiteral("taskCard-moving")), m_app->item(QStringLiteral("kanbanColumn-2")), [&] {
            // The column next door takes it; the card shows where it came from.
            QCOMPARE(m_app->item(QStringLiteral("taskCard-moving"))->opacity(), 0.4);
            QVERIFY(m_app->render(QStringLiteral("taskboard-drag")));
        });
        QTRY_COMPARE_WITH_TIMEOUT(m_board->changes().size(), 1, 10000);
        QCOMPARE(m_board->changes().first().taskId, QStringLiteral("moving"));
        QVERIFY(m_board->changes().first().body == json({{"status", "worker_done"}}));
        QTRY_VERIFY(m_app->relay().count("GET", "/api/tasks") > feeds);
        QTRY_COMPARE(columnOf(QStringLiteral("moving")), 2);

        // Two columns over: refused, nothing asked.
        drag(m_app->item(QStringLiteral("taskCard-other")), m_app->item(QStringLiteral("kanbanColumn-2")));
        TestWait::run(200);
        QCOMPARE(m_board->changes().size(), 1);
        QCOMPARE(columnOf(QStringLiteral("other")), 0);
    }

    // A card's pane is acted on only when it is one of this computer's panes.
    void onlyThisComputersPanesAreOffered()
    {
        const QString local = m_app->newShellSession(QStringLiteral("worker"));
        QVERIFY(!local.isEmpty());
        signIn();
        m_board->setTasks(json::array({boardTask("here", "in_progress", {{"workingPane", local.toStdString()}}),
                                       boardTask("there", "in_progress", {{"workingPane", "%9999"}})}));
        QVERIFY(showBoard());
        QTRY_VERIFY(shows(QStringLiteral("taskCard-here")));
        QTRY_VERIFY_WITH_TIMEOUT(boardStore()->isLocalPane(local), 10000);
        QTRY_VERIFY(shows(QStringLiteral("taskCard-here")) && m_app->item(QStringLiteral("taskCard-here"))->findChild<QQuickItem *>(QStringLiteral("cardTerminal"))->isVisible());
        QQuickItem *thereButton = m_app->item(QStringLiteral("taskCard-there"))->findChild<QQuickItem *>(QStringLiteral("cardTerminal"));
        QVERIFY(!thereButton || !thereButton->isVisible());

        // The terminal button opens a native panel that co-drives the pane;
        // its menu's second entry mirrors it in a floating panel that leaves
        // the pane running.
        QQuickItem *terminal = m_app->item(QStringLiteral("taskCard-here"))->findChild<QQuickItem *>(QStringLiteral("cardTerminal"));
        // A card's menus are made as they first open, not with every card.
        QVERIFY(!m_app->item(QStringLiteral("taskCard-here"))->findChild<QObject *>(QStringLiteral("cardTerminalMenu")));
        QVERIFY(!m_app->item(QStringLiteral("taskCard-here"))->findChild<QObject *>(QStringLiteral("copyPaneIdMenuPopup")));
        m_app->click(terminal);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->context().emulatorPanels.hasPanel(local), 20000);
        QTest::mouseClick(m_app->window(), Qt::RightButton, {}, centre(terminal));
        QTRY_VERIFY(shows(QStringLiteral("cardWatchMirror")));
        m_app->click(m_app->item(QStringLiteral("cardWatchMirror")));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->context().floatingPanels.panel(local) != nullptr, 20000);
        QVERIFY(!m_app->context().floatingPanels.isOwned(local));
        m_app->context().emulatorPanels.closeAll();

        // The other pane's card opens its sheet instead of jumping.
        m_app->click(m_app->item(QStringLiteral("taskCard-there"))->findChild<QQuickItem *>(QStringLiteral("cardTitle")));
        QTRY_VERIFY(shows(QStringLiteral("taskDetailSheet")));
        QCOMPARE(m_app->context().router.selectedSurface(), QStringLiteral("account-board"));
        m_app->click(m_app->item(QStringLiteral("sheetClose")));
        QTRY_VERIFY(!shows(QStringLiteral("taskDetailSheet")));

        // This computer's pane: the click shows it in the Live Terminal.
        m_app->click(m_app->item(QStringLiteral("taskCard-here"))->findChild<QQuickItem *>(QStringLiteral("cardTitle")));
        QTRY_COMPARE(m_app->context().router.selectedSurface(), QStringLiteral("terminal-viewer"));
        QTRY_COMPARE_WITH_TIMEOUT(m_app->context().liveTerminalModel.selectedPaneIdText(), local, 15000);
    }

    // Verify from the sheet: the relay verifies it, the sheet closes after the reload.
    void verifyFromTheSheet()
    {
        signIn();
        // Its title reverses "live" with a right-to-left override: the sheet
        // reads it as it was written, as the card does.
        m_board->setTasks(json::array({boardTask("done-yet", "worker_done", {{"title", "Ship\u202Eevil\u202C"}}), boardTask("x", "new")}));
        QVERIFY(showBoard());
        QTRY_VERIFY(shows(QStringLiteral("taskCard-done-yet")));
        m_app->click(m_app->item(QStringLiteral("taskCard-done-yet")));
        QTRY_VERIFY(shows(QStringLiteral("sheetVerify")));
        QCOMPARE(m_app->item(QStringLiteral("sheetTitle"))->property("text").toString(), QStringLiteral("Shipevil"));
        m_app->click(m_app->item(QStringLiteral("sheetVerify")));
        QTRY_VERIFY(!shows(QStringLiteral("taskDetailSheet")));
        QCOMPARE(m_board->changes().size(), 1);
        QVERIFY(m_board->changes().first().body == json({{"action", "verify"}}));
        QTRY_COMPARE(columnOf(QStringLiteral("done-yet")), 3);
    }

    // Signed out: this computer's task file, with nothing to move or change.
    void signedOutTheLocalFileIsReadOnly()
    {
        QVERIFY(QDir().mkpath(QFileInfo(LocalTaskFile::path()).path()));
        QFile file(LocalTaskFile::path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"version":1,"tasks":[{"id":"l1","title":"Local review","status":"worker_done"},
                                             {"id":"l2","title":"Local work","status":"in_progress"}]})");
        file.close();
        QVERIFY(showBoard());
        QVERIFY(boardStore()->isLocalOnly());
        QTRY_VERIFY(shows(QStringLiteral("localOnlyNotice")));
        QTRY_COMPARE(columnOf(QStringLiteral("l1")), 2);
        const QQuickItem *localVerify = m_app->item(QStringLiteral("taskCard-l1"))->findChild<QQuickItem *>(QStringLiteral("cardVerify"));
        QVERIFY(!localVerify || !localVerify->isVisible());
        QCOMPARE(m_app->item(QStringLiteral("board-account-identity"))->property("text").toString(), QStringLiteral("This computer"));
        QVERIFY(m_app->item(QStringLiteral("localOnlyNoticeText"))->property("text").toString().contains(QLatin1String("Sign in")));
        QVERIFY(m_app->render(QStringLiteral("taskboard-local")));

        drag(m_app->item(QStringLiteral("taskCard-l2")), m_app->item(QStringLiteral("kanbanColumn-2")));
        m_app->click(m_app->item(QStringLiteral("taskCard-l1")));
        QTRY_VERIFY(shows(QStringLiteral("taskDetailSheet")));
        QVERIFY(!shows(QStringLiteral("sheetVerify")));
        QVERIFY(!shows(QStringLiteral("sheetDelete")));
        QCOMPARE(columnOf(QStringLiteral("l2")), 1);
        QCOMPARE(m_app->relay().count("*", "/api/tasks*"), 0);
        m_app->click(m_app->item(QStringLiteral("sheetClose")));

        // Pair goes to the phone pairing page.
        m_app->click(m_app->item(QStringLiteral("localOnlyPair")));
        QTRY_COMPARE(m_app->context().router.selectedSurface(), QStringLiteral("pair-qr-admission"));
    }
};

VORLIX_TEST_MAIN_APP(BoardPageTest)
#include "BoardPageTest.moc"
