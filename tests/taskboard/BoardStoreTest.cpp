// The board store against the relay peer's task board: loading, the words
// of a failed load or refresh, a session the relay refuses, an account that
// changes during a load, drops turned into the relay's requests, failed
// actions, an action run once and never undone by an earlier load, task
// ids and image paths that stay where they belong, the local
// task file while signed out (read-only), and a task's timeline.
#include "support/AsyncWait.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <Foundation/RelayFailure.h>
#include <Foundation/LanguageManager.h>
#include <RelayClientCore/InMemoryRelayDeviceIDStore.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <TaskBoard/LocalTaskFile.h>
#include <TaskBoard/MacTaskBoardStore.h>
#include <TaskBoard/TaskStatusLook.h>
#include <relay/RelayPeer.h>
#include <relay/RelayTaskPeer.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using json = nlohmann::json;
using Kind = LoadState::Kind;

class BoardStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RelayPeer> m_peer;
    std::unique_ptr<RelayTaskPeer> m_board;
    std::shared_ptr<InMemoryRelayUserTokenStore> m_token;

    std::unique_ptr<MacTaskBoardStore> store(RelayClient::Credential credential = RelayClient::Credential::keychain())
    {
        return std::make_unique<MacTaskBoardStore>(
            RelayClient(m_peer->baseUrl(), credential, nullptr, m_token,
                        std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("device-1"))));
    }
    static json task(const char *id, const char *status, json extra = json::object())
    {
        json value{{"id", id}, {"title", std::string("Task ") + id}, {"status", status}};
        value.update(extra);
        return value;
    }
    static void load(MacTaskBoardStore &board) { AsyncWait::wait(board.loadAsync()); }
    static QStringList ids(const QList<RelayTaskItem> &tasks)
    {
        QStringList result;
        for (const RelayTaskItem &item : tasks)
            result << item.id;
        return result;
    }
    static RelayTaskItem taskOf(const MacTaskBoardStore &board, const QString &id)
    {
        for (const RelayTaskItem &item : board.tasks()) {
            if (item.id == id)
                return item;
        }
        return {};
    }
    int feedRequests() const { return m_peer->count("GET", "/api/tasks"); }
    // A card's role value, from whichever column holds it.
    static QVariant cardRole(const MacTaskBoardStore &board, const QString &id, int role)
    {
        for (BoardCardListModel *column : {board.toDoCards(), board.inProgressCards(), board.needsReviewCards(), board.doneCards()}) {
            for (int row = 0; row < column->rowCount(); ++row) {
                if (column->cards().at(row).task.id == id)
                    return column->data(column->index(row), role);
            }
        }
        return {};
    }

    static BoardCardListModel *columnHolding(const MacTaskBoardStore &board, const QString &id)
    {
        for (BoardCardListModel *column : {board.toDoCards(), board.inProgressCards(), board.needsReviewCards(), board.doneCards()}) {
            for (const BoardCardListModel::Card &card : column->cards()) {
                if (card.task.id == id)
                    return column;
            }
        }
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        m_peer = std::make_unique<RelayPeer>();
        QVERIFY(m_peer->start());
        m_board = std::make_unique<RelayTaskPeer>(*m_peer);
        m_token = std::make_shared<InMemoryRelayUserTokenStore>(QStringLiteral("account-token"));
        m_board->setBearerToken(QByteArray("account-token"));
    }
    void cleanup()
    {
        m_board.reset();
        m_peer.reset();
    }

    // Columns from the feed: work items only under their parent, the change
    // key of the columns, the flag of a cut feed.
    void loadsTheColumns()
    {
        m_board->setTasks(json::array({task("a1", "new"), task("b2", "worker_done"),
                                       task("w", "new", {{"taskType", "work"}}),
                                       task("c", "worker_done", {{"taskType", "work"}, {"parentId", "a1"}})}));
        m_board->setMeta(json{{"total", 200}, {"limit", 100}, {"truncated", true}});
        auto board = store();
        QSignalSpy changed(board.get(), &MacTaskBoardStore::loadStateChanged);
        load(*board);
        QCOMPARE(changed.count(), 2);  // loading, then loaded
        QCOMPARE(board->loadState().kind(), Kind::Loaded);
        QCOMPARE(ids(board->tasks()), (QStringList{"a1", "b2", "c"}));
        QCOMPARE(board->kanbanSignature(), QStringLiteral("a1:new,b2:worker_done"));
        QVERIFY(board->feedTruncated());
        QVERIFY(!board->isLocalOnly());
        QCOMPARE(ids(board->toDo()), QStringList{"a1"});
        QCOMPARE(ids(board->spotlight()), QStringList{"b2"});
        QCOMPARE(board->rollupTextByParent().value(QStringLiteral("a1")), QStringLiteral("1/1 done"));
        QCOMPARE(board->childrenNeedingReviewByParent().value(QStringLiteral("a1")), 1);
        QCOMPARE(board->toDoCards()->count(), 1);
        QVERIFY(board->toDoCards()->cards().constFirst().isParent);
        QCOMPARE(m_peer->requests().last().header("Authorization"), QByteArray("Bearer account-token"));
    }

    // What a card shows of its status (a parent's is its group's) and
    // whether it offers Verify: only while it waits for review, a childless
    // card only in Needs Review.
    void cardRoles_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("rollupStatus");
        QTest::addColumn<QString>("wordKey");
        QTest::addColumn<Tone::Value>("tone");
        QTest::addColumn<bool>("offersVerify");
        QTest::newRow("new") << QByteArray("new") << QByteArray() << "taskboard.status.new" << Tone::Muted << false;
        QTest::newRow("in progress") << QByteArray("in_progress") << QByteArray() << "taskboard.status.in_progress" << Tone::Accent << false;
        QTest::newRow("waiting for review") << QByteArray("worker_done") << QByteArray() << "taskboard.status.worker_done" << Tone::Reconnecting << true;
        QTest::newRow("verified") << QByteArray("verified") << QByteArray() << "taskboard.status.verified" << Tone::Accent << false;
        QTest::newRow("sent back") << QByteArray("needs_fix") << QByteArray() << "taskboard.status.needs_fix" << Tone::Orange << false;
        QTest::newRow("group waiting for review") << QByteArray("in_progress") << QByteArray("worker_done")
                                                  << "taskboard.status.worker_done" << Tone::Reconnecting << true;
        QTest::newRow("group at work") << QByteArray("worker_done") << QByteArray("in_progress")
                                       << "taskboard.status.in_progress" << Tone::Accent << false;
    }
    void cardRoles()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, rollupStatus);
        QFETCH(QString, wordKey);
        QFETCH(Tone::Value, tone);
        QFETCH(bool, offersVerify);
        json shown = task("t", status.constData());
        if (!rollupStatus.isEmpty())
            shown["rollup"] = {{"status", rollupStatus.constData()}, {"done", 1}, {"total", 2}};
        m_board->setTasks(json::array({shown}));
        auto board = store();
        load(*board);
        const QString id = QStringLiteral("t");
        QCOMPARE(cardRole(*board, id, BoardCardListModel::StatusWordKeyRole).toString(), wordKey);
        QCOMPARE(cardRole(*board, id, BoardCardListModel::StatusToneRole).toInt(), int(tone));
        QCOMPARE(cardRole(*board, id, BoardCardListModel::OffersVerifyRole).toBool(), offersVerify);
        const auto sheetTask = cardRole(*board, id, BoardCardListModel::TaskRole).value<BoardTask>();
        QCOMPARE(sheetTask.statusWordKey(), wordKey);
        QCOMPARE(sheetTask.statusTone(), int(tone));
    }

    // A parent card's roll-up is worded when shown: the cards already on the
    // board read the new language's words after a switch, and say so.
    void aParentsRollupFollowsALanguageSwitch()
    {
        const json work{{"taskType", "work"}, {"parentId", "p"}};
        json waiting = work;
        waiting.update(json{{"id", "c1"}, {"title", "one"}, {"status", "worker_done"}});
        json busy = work;
        busy.update(json{{"id", "c2"}, {"title", "two"}, {"status", "in_progress"}});
        m_board->setTasks(json::array({task("p", "in_progress"), waiting, busy}));
        auto board = store();
        load(*board);
        const QString id = QStringLiteral("p");
        QCOMPARE(cardRole(*board, id, BoardCardListModel::RollupTextRole).toString(), QStringLiteral("1/2 done"));
        BoardCardListModel *column = columnHolding(*board, id);
        QVERIFY(column);
        QSignalSpy reworded(column, &QAbstractItemModel::dataChanged);

        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString german = cardRole(*board, id, BoardCardListModel::RollupTextRole).toString();
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(german, QStringLiteral("1/2 erledigt"));
        QCOMPARE(reworded.count(), 2);
        QVERIFY(reworded.constFirst().at(2).value<QList<int>>().contains(BoardCardListModel::RollupTextRole));
    }

    // A first load that fails replaces the board; a refresh that fails keeps
    // it and warns; the next good refresh takes the warning away, unless an
    // action's failure replaced it meanwhile.
    void failedLoadsAndRefreshes()
    {
        m_board->setTasks(json::array({task("a", "in_progress")}));
        m_board->setFailure("GET", RelayPeerReply::json(500, {{"error", "daemon_token_required"}}));
        auto board = store();
        load(*board);
        QCOMPARE(board->loadState().kind(), Kind::Failed);
        const QString explained = RelayFailure::refusal(QStringLiteral("daemon_token_required"), 500).text();
        QVERIFY(explained != QStringLiteral("daemon_token_required"));
        QCOMPARE(board->loadState().text(), explained);

        m_board->setFailure("GET", std::nullopt);
        load(*board);
        QCOMPARE(board->loadState().kind(), Kind::Loaded);

        m_board->setFailure("GET", RelayPeerReply::json(500, {{"message", "relay overloaded"}}));
        load(*board);
        QCOMPARE(board->loadState().kind(), Kind::Loaded);
        QCOMPARE(board->tasks().size(), 1);
        QCOMPARE(board->actionOutcome().text(), QStringLiteral("Refresh failed: relay overloaded"));
        // Shown already, the warning follows the language (a rule's sentence is translated).
        m_board->setFailure("GET", RelayPeerReply::json(500, {{"error", "daemon_token_required"}}));
        load(*board);
        const QString english = board->actionOutcome().text();
        QSignalSpy reworded(board.get(), &MacTaskBoardStore::actionOutcomeChanged);
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString german = board->actionOutcome().text();
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QVERIFY2(german != english, qPrintable(german));
        QCOMPARE(reworded.count(), 2);

        m_board->setFailure("GET", std::nullopt);
        load(*board);
        QVERIFY(board->actionOutcome().isNone());

        // An action's failure that replaced the warning stays.
        m_board->setFailure("GET", RelayPeerReply::json(500, {{"message", "down"}}));
        load(*board);
        m_board->setFailure("PATCH", RelayPeerReply::json(500, {{"error", "no"}}));
        m_board->setFailure("GET", std::nullopt);
        QVERIFY(AsyncWait::wait(board->handleDrag(QStringLiteral("a"), BoardColumn::ToDo)));
        QCOMPARE(board->actionOutcome().text(), QStringLiteral("Move failed."));
    }

    void refusedSessions_data()
    {
        QTest::addColumn<bool>("accountToken");
        QTest::newRow("the account's stored token") << true;
        QTest::newRow("a token given to the client") << false;
    }
    void refusedSessions()
    {
        QFETCH(bool, accountToken);
        m_board->setBearerToken(QByteArray("another"));
        if (!accountToken)
            m_token->clear();
        auto board = store(accountToken ? RelayClient::Credential::keychain()
                                        : RelayClient::Credential::withToken(QStringLiteral("given")));
        QSignalSpy expired(board.get(), &MacTaskBoardStore::authExpired);
        load(*board);
        QCOMPARE(board->loadState().kind(), Kind::Failed);
        QCOMPARE(board->loadState().text(), QStringLiteral("Your sign-in has expired. Sign in again."));
        QCOMPARE(expired.count(), accountToken ? 1 : 0);
    }

    // Signed out (or into another account) while the feed was asked for: its
    // answer belongs to nobody here and changes nothing.
    void anAccountChangeDropsTheReply()
    {
        m_board->setTasks(json::array({task("a", "new")}));
        m_peer->hold("GET", "/api/tasks");
        auto board = store();
        auto loading = board->loadAsync();
        QVERIFY(m_peer->waitForHeld(1));
        QCOMPARE(board->loadState().kind(), Kind::Loading);
        m_token->save(QStringLiteral("someone else"));
        m_peer->heldExchanges().constFirst()->reply(RelayPeerReply::json(200, {{"tasks", json::array({task("a", "new")})}}));
        AsyncWait::wait(std::move(loading));
        QVERIFY(board->tasks().isEmpty());
        QCOMPARE(board->loadState().kind(), Kind::Loading);
    }

    // A drop asks the relay only for a move from the neighbouring column,
    // then reloads; back to To Do is "new", Done only verifies.
    void dropsBecomeRequests_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("parent");
        QTest::addColumn<int>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("in progress to review") << "in_progress" << false << int(BoardColumn::NeedsReview)
                                               << QByteArray(R"({"status":"worker_done"})");
        QTest::newRow("in progress back to do") << "in_progress" << false << int(BoardColumn::ToDo) << QByteArray(R"({"status":"new"})");
        QTest::newRow("review to done verifies") << "worker_done" << false << int(BoardColumn::Done) << QByteArray(R"({"action":"verify"})");
        QTest::newRow("sent back to in progress") << "needs_fix" << false << int(BoardColumn::InProgress)
                                                  << QByteArray(R"({"status":"in_progress"})");
        QTest::newRow("to do to done: refused") << "new" << false << int(BoardColumn::Done) << QByteArray();
        QTest::newRow("own column: refused") << "new" << false << int(BoardColumn::ToDo) << QByteArray();
        QTest::newRow("a parent: refused") << "in_progress" << true << int(BoardColumn::NeedsReview) << QByteArray();
    }
    void dropsBecomeRequests()
    {
        QFETCH(QString, status);
        QFETCH(bool, parent);
        QFETCH(int, target);
        QFETCH(QByteArray, body);
        json moved = task("t", status.toUtf8().constData());
        if (parent)
            moved["rollup"] = {{"status", status.toStdString()}, {"done", 0}, {"total", 2}};
        m_board->setTasks(json::array({moved, task("other", "new")}));
        auto board = store();
        load(*board);
        const int feeds = feedRequests();
        const bool acted = AsyncWait::wait(board->handleDrag(QStringLiteral("t"), BoardColumn(target)));
        QCOMPARE(acted, !body.isEmpty());
        if (body.isEmpty()) {
            QCOMPARE(m_peer->count("PATCH", "/api/tasks/t"), 0);
            QCOMPARE(feedRequests(), feeds);
            QVERIFY(board->actionOutcome().isNone());
            return;
        }
        const auto patches = m_peer->requests("PATCH", "/api/tasks/t");
        QCOMPARE(patches.size(), 1);
        QVERIFY(patches.constFirst().json() == json::parse(body.toStdString()));
        QCOMPARE(feedRequests(), feeds + 1);
        // The board shows what the relay now says.
        QCOMPARE(wireValue(taskOf(*board, QStringLiteral("t")).status),
                 QString::fromStdString(m_board->task(QStringLiteral("t"))["status"].get<std::string>()));
        QVERIFY(board->actionOutcome().isNone());
    }

    // An id from the relay is one path segment of every request, whatever it holds.
    void taskIdsStayOneSegment()
    {
        m_board->setTasks(json::array({task("a/b?c#d", "in_progress"), task("..", "worker_done")}));
        auto board = store();
        load(*board);
        QVERIFY(AsyncWait::wait(board->handleDrag(QStringLiteral("a/b?c#d"), BoardColumn::NeedsReview)));
        const RelayPeerRequest patch = m_peer->requests().at(m_peer->requests().size() - 2);
        QCOMPARE(patch.method, QByteArray("PATCH"));
        QCOMPARE(patch.encodedPath, QByteArray("/api/tasks/a%2Fb%3Fc%23d"));
        QVERIFY(!patch.hasQuery);
        QCOMPARE(m_board->changes().last().taskId, QStringLiteral("a/b?c#d"));
        // An id that would name another path is never sent.
        const int before = m_peer->requests().size();
        AsyncWait::wait(board->verify(taskOf(*board, QStringLiteral(".."))));
        QCOMPARE(m_peer->count("PATCH", "/api/tasks/.."), 0);
        QCOMPARE(board->actionOutcome().text(), QStringLiteral("Verify failed."));
        QCOMPARE(m_peer->requests().size(), before + 1);  // only the reload
    }

    void failedActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("message");
        QTest::newRow("move") << "move" << QByteArray("PATCH") << "Move failed.";
        QTest::newRow("verify") << "verify" << QByteArray("PATCH") << "Verify failed.";
        QTest::newRow("reopen") << "reopen" << QByteArray("PATCH") << "Reopen failed.";
        QTest::newRow("delete") << "delete" << QByteArray("DELETE") << "Delete failed.";
    }
    void failedActions()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, method);
        QFETCH(QString, message);
        m_board->setTasks(json::array({task("only", "worker_done")}));
        auto board = store();
        load(*board);
        m_board->setFailure(method, RelayPeerReply::json(500, {{"error", "refused"}}));
        const RelayTaskItem only = taskOf(*board, QStringLiteral("only"));
        if (action == QLatin1String("move")) {
            AsyncWait::wait(board->handleDrag(only.id, BoardColumn::InProgress));
        } else if (action == QLatin1String("verify")) {
            AsyncWait::wait(board->verify(only));
        } else if (action == QLatin1String("reopen")) {
            AsyncWait::wait(board->reopen(only, QStringLiteral("again"), {}));
        } else {
            // The board empties at once, then the refused task comes back.
            m_peer->hold("DELETE", "/api/tasks/only");
            auto deleting = board->remove(only);
            QVERIFY(m_peer->waitForHeld(1));
            QCOMPARE(board->loadState().kind(), Kind::Empty);
            QVERIFY(board->tasks().isEmpty());
            m_peer->heldExchanges().constFirst()->reply(RelayPeerReply::json(500, {{"error", "refused"}}));
            AsyncWait::wait(std::move(deleting));
        }
        QCOMPARE(board->actionOutcome().text(), message);
        QCOMPARE(ids(board->tasks()), QStringList{"only"});
        QCOMPARE(wireValue(taskOf(*board, QStringLiteral("only")).status), QStringLiteral("worker_done"));
        QCOMPARE(board->loadState().kind(), Kind::Loaded);
    }

    // A task deleted elsewhere meanwhile (the relay answers 404): the user's
    // goal is reached, so it goes quietly and never comes back on the board.
    void aTaskDeletedElsewhereGoesQuietly()
    {
        m_board->setTasks(json::array({task("gone", "worker_done"), task("kept", "new")}));
        auto board = store();
        load(*board);
        bool cameBack = false;
        connect(board.get(), &MacTaskBoardStore::tasksChanged, this,
                [&] { cameBack = cameBack || !taskOf(*board, QStringLiteral("gone")).id.isEmpty(); });
        m_peer->hold("DELETE", "/api/tasks/gone");
        auto deleting = board->remove(taskOf(*board, QStringLiteral("gone")));
        QVERIFY(m_peer->waitForHeld(1));
        m_board->setTasks(json::array({task("kept", "new")}));
        m_peer->heldExchanges().constFirst()->reply(RelayPeerReply::json(404, {{"error", "not_found"}}));
        AsyncWait::wait(std::move(deleting));
        QVERIFY(!cameBack);
        QVERIFY(board->actionOutcome().isNone());
        QCOMPARE(ids(board->tasks()), QStringList{"kept"});
    }

    // An action runs once per task, and a load begun before it never undoes
    // it: a second press while it runs sends nothing, and a reply of the
    // board from before the action is not shown after it.
    void anActionRunsOnceAndNoEarlierLoadUndoesIt_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("twice");
        QTest::newRow("verify pressed twice") << "verify" << true;
        QTest::newRow("delete pressed twice") << "delete" << true;
        QTest::newRow("a load in flight during a verify") << "verify" << false;
        QTest::newRow("a load in flight during a delete") << "delete" << false;
    }
    void anActionRunsOnceAndNoEarlierLoadUndoesIt()
    {
        QFETCH(QString, action);
        QFETCH(bool, twice);
        m_board->setTasks(json::array({task("a", "worker_done"), task("b", "worker_done")}));
        auto board = store();
        load(*board);
        QSignalSpy finished(board.get(), &MacTaskBoardStore::actionFinished);
        std::optional<QCoro::Task<>> earlier;
        if (!twice) {
            // The board as it is now, handed out slowly, to a load begun first.
            m_board->setFailure("GET", RelayPeerReply::json(200, {{"tasks", m_board->tasks()}}).afterMs(1500));
            const int before = feedRequests();
            earlier = board->loadAsync();
            QTRY_COMPARE(feedRequests(), before + 1);
            m_board->setFailure("GET", std::nullopt);
        }
        const auto act = [&] {
            if (action == QLatin1String("verify"))
                board->verifyTask(QStringLiteral("a"));
            else
                board->deleteTask(QStringLiteral("a"));
        };
        act();
        if (twice)
            act();
        // A second delete finds the task already gone from the board and starts nothing.
        QTRY_COMPARE(finished.count(), twice && action == QLatin1String("verify") ? 2 : 1);
        if (earlier)
            AsyncWait::wait(std::move(*earlier));
        QCOMPARE(m_board->changes().size(), 1);
        QCOMPARE(m_board->changes().constFirst().taskId, QStringLiteral("a"));
        if (action == QLatin1String("verify")) {
            QCOMPARE(ids(board->tasks()), (QStringList{"a", "b"}));
            QCOMPARE(taskOf(*board, QStringLiteral("a")).status, RelayTaskStatus::Verified);
        } else {
            QCOMPARE(ids(board->tasks()), QStringList{"b"});
        }
        QCOMPARE(taskOf(*board, QStringLiteral("b")).status, RelayTaskStatus::WorkerDone);
    }

    // Verifying a parent marks it and its loaded children at once.
    void verifyingAParentMarksItsChildren()
    {
        m_board->setTasks(json::array({task("p", "worker_done", {{"rollup", {{"status", "worker_done"}, {"done", 1}, {"total", 2}}}}),
                                       task("c1", "worker_done", {{"parentId", "p"}}),
                                       task("c2", "in_progress", {{"parentId", "p"}}), task("x", "new")}));
        auto board = store();
        load(*board);
        m_peer->hold("PATCH", "/api/tasks/p");
        auto verifying = board->verify(taskOf(*board, QStringLiteral("p")));
        QVERIFY(m_peer->waitForHeld(1));
        for (const char *id : {"p", "c1", "c2"})
            QCOMPARE(taskOf(*board, QString::fromLatin1(id)).status, RelayTaskStatus::Verified);
        QCOMPARE(taskOf(*board, QStringLiteral("x")).status, RelayTaskStatus::New);
        m_peer->heldExchanges().constFirst()->reply(RelayPeerReply::json(200, json::object()));
        AsyncWait::wait(std::move(verifying));
        QCOMPARE(m_peer->count("PATCH", "/api/tasks/c1"), 0);
    }

    // A send-back carries its note and screenshots.
    void reopenCarriesNoteAndImages()
    {
        m_board->setTasks(json::array({task("r", "worker_done")}));
        auto board = store();
        load(*board);
        AsyncWait::wait(board->reopen(taskOf(*board, QStringLiteral("r")), QStringLiteral("  fix the header "),
                                      {{QStringLiteral("AAAA"), QStringLiteral("jpg")}}));
        QVERIFY(m_board->changes().last().body
                == json::parse(R"({"action":"reopen","note":"fix the header","images":[{"base64":"AAAA","ext":"jpg"}]})"));
        const RelayTaskItem reopened = taskOf(*board, QStringLiteral("r"));
        QCOMPARE(reopened.status, RelayTaskStatus::NeedsFix);
        QCOMPARE(reopened.images->size(), 1);
    }

    // Signed out: the local file, read-only; nothing goes to the relay.
    void signedOutShowsTheLocalFileReadOnly()
    {
        m_token->clear();
        QVERIFY(QDir().mkpath(QFileInfo(LocalTaskFile::path()).path()));
        QFile file(LocalTaskFile::path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"version":1,"tasks":[{"id":"l1","title":"Local","status":"in_progress","workingPane":"%1"},
                                             {"id":"l2","title":"Done","status":"worker_done"}]})");
        file.close();
        auto board = store();
        QSignalSpy changed(board.get(), &MacTaskBoardStore::loadStateChanged);
        load(*board);
        QCOMPARE(changed.count(), 1);  // straight to loaded
        QVERIFY(board->isLocalOnly());
        QCOMPARE(board->loadState().kind(), Kind::Loaded);
        QCOMPARE(ids(board->tasks()), (QStringList{"l1", "l2"}));
        QVERIFY(!cardRole(*board, QStringLiteral("l2"), BoardCardListModel::OffersVerifyRole).toBool());
        QVERIFY(!AsyncWait::wait(board->handleDrag(QStringLiteral("l1"), BoardColumn::NeedsReview)));
        AsyncWait::wait(board->verify(taskOf(*board, QStringLiteral("l2"))));
        AsyncWait::wait(board->remove(taskOf(*board, QStringLiteral("l2"))));
        AsyncWait::wait(board->loadTimeline(QStringLiteral("l2")));
        QCOMPARE(AsyncWait::wait(board->fetchImage(QStringLiteral("l2"), QStringLiteral("/api/tasks/l2/images/1.png"))), std::nullopt);
        QCOMPARE(ids(board->tasks()), (QStringList{"l1", "l2"}));
        QCOMPARE(taskOf(*board, QStringLiteral("l2")).status, RelayTaskStatus::WorkerDone);
        QVERIFY(m_peer->requests().isEmpty());

        // Without a file: the empty board, never a failure.
        QVERIFY(QFile::remove(LocalTaskFile::path()));
        load(*board);
        QCOMPARE(board->loadState().kind(), Kind::Empty);
    }

    // A local file cut short (a tool saving it without a rename) is not an
    // empty board: the tasks last read stay, and the board says the file
    // could not be read; read whole again, the warning goes. Unreadable at
    // the first read, the board fails with the same words.
    void aLocalFileCutShortKeepsTheLastTasks()
    {
        m_token->clear();
        QVERIFY(QDir().mkpath(QFileInfo(LocalTaskFile::path()).path()));
        const QByteArray whole = R"({"version":1,"tasks":[{"id":"l1","title":"Local one"},{"id":"l2","title":"Local two"}]})";
        const auto write = [](const QByteArray &bytes) {
            QFile file(LocalTaskFile::path());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        };
        write(whole.left(60));
        auto board = store();
        load(*board);
        QCOMPARE(board->loadState().kind(), Kind::Failed);
        QCOMPARE(board->loadState().text(), LanguageManager::text(QStringLiteral("taskboard.error.local_file_unreadable")));

        write(whole);
        load(*board);
        QCOMPARE(ids(board->tasks()), (QStringList{"l1", "l2"}));
        QVERIFY(board->actionOutcome().isNone());

        write(whole.left(60));
        load(*board);
        QCOMPARE(ids(board->tasks()), (QStringList{"l1", "l2"}));
        QCOMPARE(board->loadState().kind(), Kind::Loaded);
        QCOMPARE(board->actionOutcome().text(), LanguageManager::text(QStringLiteral("taskboard.error.local_file_unreadable_kept")));

        write(whole);
        load(*board);
        QVERIFY(board->actionOutcome().isNone());
        QVERIFY(m_peer->requests().isEmpty());
    }

    // The events and the children's results; the events failing still leave
    // the children, the detail reply's version of a child winning.
    void timelines()
    {
        m_board->setTasks(json::array({task("p", "in_progress"),
                                       task("c1", "worker_done", {{"parentId", "p"}, {"createdAt", "2024-01-02T00:00:00Z"}})}));
        m_board->setEvents(QStringLiteral("p"), json::array({{{"id", "e1"}, {"eventType", "created"}, {"createdAt", "2024-01-01T00:00:00Z"}}}));
        auto board = store();
        load(*board);
        json updated = m_board->tasks();
        updated[1]["result"] = "✓ done: shipped";
        m_board->setTasks(updated);
        QList<TaskTimelineEntry> entries = AsyncWait::wait(board->loadTimeline(QStringLiteral("p")));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).id(), QStringLiteral("ev:e1"));
        QCOMPARE(entries.at(1).asChild().result, std::optional<QString>(QStringLiteral("✓ done: shipped")));

        m_peer->on("GET", "/api/tasks/p/events", RelayPeerReply::json(500, {{"error", "down"}}));
        entries = AsyncWait::wait(board->loadTimeline(QStringLiteral("p")));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.at(0).id(), QStringLiteral("child:c1"));
    }

    // Image paths are fetched from the relay, with its token, and from
    // nowhere else: a path naming another host is not under the task's images
    // folder on the relay, and is fetched from nowhere; nor is a path of
    // another task on the relay itself.
    void imagesStayOnTheRelay()
    {
        RelayPeer elsewhere;
        QVERIFY(elsewhere.start());
        elsewhere.on("*", "/*", RelayPeerReply::bytes(200, "stolen"));
        m_board->setImage(QStringLiteral("/api/tasks/t/images/1.png"), "png bytes");
        m_board->setImage(QStringLiteral("/api/tasks/h2/images/1.png"), "another task's bytes");
        auto board = store();
        const QString task = QStringLiteral("t");
        QCOMPARE(AsyncWait::wait(board->fetchImage(task, QStringLiteral("/api/tasks/t/images/1.png"))),
                 std::optional<QByteArray>("png bytes"));
        QCOMPARE(m_peer->requests().last().header("Authorization"), QByteArray("Bearer account-token"));

        const QString host = QStringLiteral("127.0.0.1:%1").arg(elsewhere.port());
        // However the path is written on the wire, it never leaves the relay,
        // and outside the task's images the token goes nowhere.
        m_peer->on("GET", "//*", RelayPeerReply::bytes(200, "relay"));
        m_peer->on("GET", "/127.0.0.1*", RelayPeerReply::bytes(200, "relay"));
        const qsizetype asked = m_peer->requests().size();
        QCOMPARE(AsyncWait::wait(board->fetchImage(task, QStringLiteral("//") + host + QStringLiteral("/x"))), std::nullopt);
        QCOMPARE(AsyncWait::wait(board->fetchImage(task, QStringLiteral("https://") + host + QStringLiteral("/x"))), std::nullopt);
        QCOMPARE(AsyncWait::wait(board->fetchImage(task, QStringLiteral("http://") + host + QStringLiteral("/x"))), std::nullopt);
        QCOMPARE(AsyncWait::wait(board->fetchImage(task, QStringLiteral("/api/tasks/h2"))), std::nullopt);
        QCOMPARE(AsyncWait::wait(board->fetchImage(task, QStringLiteral("/api/tasks/h2/images/1.png"))), std::nullopt);
        QCOMPARE(m_peer->requests().size(), asked);
        QVERIFY(elsewhere.requests().isEmpty());
    }
};

VORLIX_TEST_MAIN_CORE(BoardStoreTest)
#include "BoardStoreTest.moc"
