// Prompt answers against the reference daemon over real tmux: an option is
// sent as its number minus one and reaches the agent as its number, once
// however often it is clicked; one the agent did not take says so; a typed
// reply reaches the agent; a pane shown
// from its agent's history still shows its prompt. (The pane's width in chat
// mode follows the window in the app's own composition:
// ViewerFollowsWindowTest.)

#include "ViewerModelWorld.h"

#include "support/AgentStubPane.h"
#include "support/AsyncWait.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <QRegularExpression>
#include <QTest>

class ViewerAnswerAndWidthTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DaemonFixture> m_daemon;
    std::unique_ptr<ViewerModelWorld> m_world;

    static QString lastScreenLine(const QString &pane)
    {
        const QStringList lines = QString::fromUtf8(DaemonFixture::tmux({QStringLiteral("capture-pane"),
                                                                          QStringLiteral("-p"), QStringLiteral("-t"), pane}))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return lines.isEmpty() ? QString() : lines.last().trimmed();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        m_daemon = std::make_unique<DaemonFixture>();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        m_world = std::make_unique<ViewerModelWorld>();
    }

    void cleanupTestCase()
    {
        m_world.reset();
        m_daemon.reset();
    }

    void optionIsSentAsItsNumber()
    {
        const QString pane = AgentStubPane::start(
            QStringLiteral("ask"), {QStringLiteral("--id"), QStringLiteral("pick-1"), QStringLiteral("--options"),
                                    QStringLiteral(R"(["1: Ship it","2: Wait","3: Later"])")});
        auto model = m_world->makeModel();
        model->select(pane, true);
        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(model->answers()->awaitingPrompt()
                                     && model->answers()->awaitingPrompt()->id == QLatin1String("pick-1"),
                                 15000);
        QCOMPARE(model->answers()->visibleAwaiting(), model->answers()->awaitingPrompt());
        QCOMPARE(model->answers()->awaitingPrompt()->options.size(), 3);

        // Dismissing hides the card; the prompt stays known.
        model->dismissAwaiting();
        QVERIFY(!model->answers()->visibleAwaiting());
        QVERIFY(model->answers()->awaitingPrompt());

        // Two quick clicks: one answer, option 2 sent as choice 1, typed as "2".
        QCoro::Task<> first = model->answer(model->answers()->awaitingPrompt()->options.at(1));
        QVERIFY(model->answers()->isAnswering());
        QCoro::Task<> second = model->answer(model->answers()->awaitingPrompt()->options.at(2));
        AsyncWait::wait(std::move(first));
        AsyncWait::wait(std::move(second));
        QVERIFY(!model->answers()->isAnswering());
        QCOMPARE(model->answers()->answerError(), std::nullopt);
        QVERIFY(!model->answers()->awaitingPrompt());
        // The agent takes it at once, as its menu does; nothing more is typed after it.
        QTRY_COMPARE_WITH_TIMEOUT(lastScreenLine(pane), QStringLiteral("<<<LANTERN-RESOLVED id=pick-1>>>"), 5000);
        TestWait::run(300);
        QCOMPARE(lastScreenLine(pane), QStringLiteral("<<<LANTERN-RESOLVED id=pick-1>>>"));
        QVERIFY(DaemonFixture::tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), pane})
                    .contains("answer: 2"));

        // A pane the daemon does not have: the answer fails with its own line.
        model->select(QStringLiteral("%999"), false);
        AsyncWait::wait(model->answer(ApprovalOption{1, QStringLiteral("Yes"), QStringLiteral("1")}));
        QCOMPARE(model->answers()->answerErrorText(),
                 QStringLiteral("Couldn't answer — the prompt may have changed. Try again."));
        model->stop();
    }

    // A key typed into the pane first (Tab, as a keyboard user leaving the
    // terminal presses) starts a typed reply in the agent's menu, so the
    // option's key joins that line: the answer is not reported as taken, the
    // card stays and says why; once the line is finished in the terminal the
    // prompt goes and so does the error.
    void anOptionTheAgentDidNotTakeSaysSo()
    {
        const QString pane = AgentStubPane::start(QStringLiteral("typed"), {QStringLiteral("--id"), QStringLiteral("t-1")});
        auto model = m_world->makeModel();
        model->select(pane, false);
        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(model->answers()->awaitingPrompt(), 15000);
        DaemonFixture::tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("Tab")});
        AsyncWait::wait(model->answer(model->answers()->awaitingPrompt()->options.at(0)));
        QCOMPARE(model->answers()->answerErrorText(),
                 QStringLiteral("The agent didn't take the answer: something typed in its terminal is in the way. "
                                "Clear that line in the terminal (or finish it there), then answer again."));
        QVERIFY(!model->answers()->isAnswering());
        QCOMPARE(model->answers()->visibleAwaiting()->id, QStringLiteral("t-1"));
        QVERIFY(!DaemonFixture::tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), pane})
                     .contains("LANTERN-RESOLVED"));

        DaemonFixture::tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("Enter")});
        QTRY_VERIFY_WITH_TIMEOUT(!model->answers()->awaitingPrompt(), 10000);
        QCOMPARE(model->answers()->answerError(), std::nullopt);
        model->stop();
    }

    // The app's own typing into the pane while its prompt shows: a line left
    // unfinished holds the option back, and nothing is sent (its key would
    // only join that line); a line finished, cleared or only moved along
    // holds nothing back.
    void anOptionIsNotSentIntoALineTheUserBegan_data()
    {
        QTest::addColumn<QByteArrayList>("typed");
        QTest::addColumn<bool>("sent");
        QTest::newRow("a key begins a line") << QByteArrayList{"\t"} << false;
        QTest::newRow("characters, one erased") << QByteArrayList{"ab", "\x7f"} << false;
        QTest::newRow("a line cleared") << QByteArrayList{"ab", "\x15"} << true;
        QTest::newRow("a line erased") << QByteArrayList{"a", "\x7f", "\x7f"} << true;
        QTest::newRow("a line finished") << QByteArrayList{"ok", "\r"} << true;
        QTest::newRow("an arrow key") << QByteArrayList{"\x1b[A"} << true;
    }
    void anOptionIsNotSentIntoALineTheUserBegan()
    {
        QFETCH(QByteArrayList, typed);
        QFETCH(bool, sent);
        const QString id = QStringLiteral("line-%1")
                               .arg(QString::fromUtf8(QTest::currentDataTag()))
                               .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        const QString pane = AgentStubPane::start(id, {QStringLiteral("--id"), id});
        auto model = m_world->makeModel();
        model->select(pane, false);
        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(model->answers()->awaitingPrompt(), 15000);
        const auto cursor = [&] {
            return DaemonFixture::tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), pane,
                                        QStringLiteral("#{cursor_x}")})
                .trimmed();
        };
        // What the app typed reached the pane: an unfinished line there.
        for (const QByteArray &bytes : typed)
            m_world->typedLines->noteTyped(pane, bytes);
        if (!sent)
            DaemonFixture::tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("Tab")});
        QTRY_VERIFY_WITH_TIMEOUT(sent || cursor() != QLatin1String("0"), 5000);
        const QString before = cursor();

        AsyncWait::wait(model->answer(model->answers()->awaitingPrompt()->options.at(0)));
        QVERIFY(!model->answers()->isAnswering());
        if (sent) {
            QCOMPARE(model->answers()->answerError(), std::nullopt);
            QTRY_VERIFY_WITH_TIMEOUT(DaemonFixture::tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"),
                                                          QStringLiteral("-t"), pane})
                                         .contains("answer: 1"),
                                     5000);
        } else {
            QCOMPARE(model->answers()->answerErrorText(),
                     QStringLiteral("The agent didn't take the answer: something typed in its terminal is in the way. "
                                    "Clear that line in the terminal (or finish it there), then answer again."));
            QCOMPARE(model->answers()->visibleAwaiting()->id, id);
            // No digit joined the line.
            TestWait::run(500);
            QCOMPARE(cursor(), before);
        }
        model->stop();
    }

    void typedReplyReachesTheAgent()
    {
        const QString pane = AgentStubPane::start(QStringLiteral("reply"), {QStringLiteral("--id"), QStringLiteral("r1")});
        auto model = m_world->makeModel();
        model->select(pane, false);
        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(model->answers()->awaitingPrompt(), 15000);
        AsyncWait::wait(model->answerFreeText(QStringLiteral("   ")));
        QVERIFY(!model->answers()->isAnswering());
        AsyncWait::wait(model->answerFreeText(QStringLiteral("  not yet \n")));
        QCOMPARE(model->answers()->answerError(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(DaemonFixture::tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"),
                                                      QStringLiteral("-t"), pane})
                                     .contains("answer: not yet"),
                                 5000);
        QCOMPARE(model->persistedSelectedPaneId(), std::optional(pane));
        // A reply is not a composed message.
        QVERIFY(!model->composer()->pendingComposerMessage());
        model->stop();
    }

    // With the agent-history path on (the default) the transcript is the
    // agent's history, which does not hold the markers the agent prints on
    // its screen: the selected pane's prompt and the awaiting set are read
    // from what the pane shows, and the answer reaches the agent.
    void promptOfAPaneShownFromItsHistory()
    {
        const QString transcript = TempHome::current()->path(QStringLiteral("history-agent.jsonl"));
        const QString pane = AgentStubPane::start(
            QStringLiteral("history"), {QStringLiteral("--id"), QStringLiteral("h-1"), QStringLiteral("--transcript"), transcript});
        auto model = m_world->makeModel();
        model->select(pane, false);
        model->start();
        // The transcript is the history's (the user's turn never shows on the screen).
        QTRY_VERIFY_WITH_TIMEOUT(model->content()->lines().contains(QStringLiteral("Please tidy the roster code")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(model->answers()->awaitingPrompt()
                                     && model->answers()->awaitingPrompt()->id == QLatin1String("h-1"),
                                 15000);
        QTRY_VERIFY_WITH_TIMEOUT(model->awaitingPaneIdList().contains(pane), 15000);

        AsyncWait::wait(model->answer(model->answers()->awaitingPrompt()->options.at(0)));
        QCOMPARE(model->answers()->answerError(), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(lastScreenLine(pane), QStringLiteral("<<<LANTERN-RESOLVED id=h-1>>>"), 5000);
        QVERIFY(DaemonFixture::tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), pane})
                    .contains("answer: 1"));
        model->stop();
    }
};

VORLIX_TEST_MAIN_GUI(ViewerAnswerAndWidthTest)
#include "ViewerAnswerAndWidthTest.moc"
