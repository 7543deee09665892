// The pane model against the reference daemon over real tmux: an agent stub
// that prints an awaiting-you marker joins the awaiting set and leaves it when
// its resolved marker follows; the selected pane's store sees the prompt too;
// the agent-history source renders the stub's transcript, falls back to the
// screen for a pane without one, and cancels its stream once it has a batch;
// the roster's rows say what each pane runs, where, and whether it prints.

#include "support/AgentStubPane.h"
#include "support/DaemonFixture.h"
#include "support/TestMain.h"

#include <Panes/PaneAwaitingStore.h>
#include <Panes/PaneContentStore.h>

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <TerminalViewerCore/ClaudeHistoryPaneContentSource.h>
#include <TerminalViewerCore/ControlPlanePaneContentSource.h>
#include <TerminalViewerCore/PaneGrouping.h>

#include "support/AsyncWait.h"
#include "support/TestWait.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTest>

class PanesThroughDaemonTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DaemonFixture> m_daemon;
    std::shared_ptr<ControlPlaneClient> m_client;

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        m_daemon = std::make_unique<DaemonFixture>();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        m_client = std::make_shared<ControlPlaneClient>(ControlPlaneClient::defaultSocketPath(),
                                                        ControlPlaneClient::environmentToken(),
                                                        ControlPlaneClient::kStandardRequestTimeout);
    }

    void cleanupTestCase()
    {
        m_client.reset();
        m_daemon.reset();
    }

    void awaitingPaneJoinsAndLeavesTheSet()
    {
        const QString asking = AgentStubPane::start(
            QStringLiteral("agent-a"), {QStringLiteral("--id"), QStringLiteral("Deploy-7"), QStringLiteral("--question"),
                                        QStringLiteral("Deploy <b>now</b>?"), QStringLiteral("--options"),
                                        QStringLiteral(R"(["1: Ship it","2: Wait"])")});
        const QString crew = AgentStubPane::start(
            QStringLiteral("agent-c"), {QStringLiteral("--id"), QStringLiteral("c1"), QStringLiteral("--crew-kind"),
                                        QStringLiteral("review"), QStringLiteral("--question"), QStringLiteral("Check the diff")});
        const QString quiet = QString::fromUtf8(DaemonFixture::tmux({QStringLiteral("new-session"), QStringLiteral("-d"),
                                                                     QStringLiteral("-s"), QStringLiteral("quiet"), QStringLiteral("-P"),
                                                                     QStringLiteral("-F"), QStringLiteral("#{pane_id}")}))
                                  .trimmed();
        QVERIFY(asking.startsWith('%') && crew.startsWith('%') && quiet.startsWith('%'));

        PaneAwaitingStore store(std::make_shared<ControlPlanePaneContentSource>(m_client));
        store.setPollInterval(0.2);
        QList<QSet<QString>> changes;
        connect(&store, &PaneAwaitingStore::awaitingSetChanged, this, [&](const QSet<QString> &ids) { changes << ids; });
        store.setPaneIds({quiet, asking, crew, QStringLiteral("%999")});
        store.start();
        QVERIFY(TestWait::until([&] { return store.awaitingPaneIds() == QSet<QString>{asking, crew}; }, 15000));
        const AwaitingPromptItem prompt = store.promptFor(asking);
        QCOMPARE(prompt.id(), QStringLiteral("deploy-7"));
        QCOMPARE(prompt.question(), QStringLiteral("Deploy <b>now</b>?"));
        QCOMPARE(prompt.options().size(), 2);
        QCOMPARE(prompt.options().at(0).label(), QStringLiteral("Ship it"));
        QCOMPARE(prompt.options().at(1).value(), QStringLiteral("2"));
        QCOMPARE(store.promptFor(crew).crewSignalKind(), QStringLiteral("review"));
        QCOMPARE(store.promptFor(crew).question(), QStringLiteral("Check the diff"));

        AgentStubPane::answer(asking, QStringLiteral("1"));
        QVERIFY(TestWait::until([&] { return store.awaitingPaneIds() == QSet<QString>{crew}; }, 15000));
        AgentStubPane::answer(crew, QStringLiteral("ok"));
        QVERIFY(TestWait::until([&] { return store.awaitingPaneIds().isEmpty(); }, 15000));
        store.stop();
        QCOMPARE(changes.last(), QSet<QString>());
        // The set only ever held the two agent panes.
        for (const QSet<QString> &ids : std::as_const(changes))
            QVERIFY((ids - QSet<QString>{asking, crew}).isEmpty());
    }

    void selectedPaneShowsThePrompt()
    {
        const QString pane = AgentStubPane::start(QStringLiteral("agent-s"), {QStringLiteral("--id"), QStringLiteral("s1")});
        PaneContentStore store(std::make_shared<ControlPlanePaneContentSource>(m_client), 500);
        store.setRunningInterval(0.1);
        store.select(pane);
        QVERIFY(TestWait::until([&] { return store.awaitingPromptItem().id() == QLatin1String("s1"); }, 15000));
        QCOMPARE(store.loadState().kind(), LoadState::Kind::Loaded);
        QCOMPARE(store.captureHealth(), PaneContentStore::CaptureHealth::Live);
        QVERIFY(store.lines().contains(QStringLiteral("Planned 3 edits.")));
        AgentStubPane::answer(pane, QStringLiteral("2"));
        QVERIFY(TestWait::until([&] { return !store.awaitingPrompt(); }, 15000));
        store.stop();

        // A pane that is gone: the capture fails and the store shows it as retrying.
        PaneContentStore gone(std::make_shared<ControlPlanePaneContentSource>(m_client), 500);
        gone.select(QStringLiteral("%999"));
        QVERIFY(TestWait::until([&] { return gone.captureHealth() == PaneContentStore::CaptureHealth::Retrying; }, 10000));
        QCOMPARE(gone.loadState().kind(), LoadState::Kind::Loading);
        gone.stop();
    }

    // A pane's row is labelled by its program and folder (tmux's default
    // title, the host name, is no title a program set) and reads "running"
    // while the pane prints, in a window of its own or beside a quiet pane.
    void rowsSayWhatEachPaneRuns_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("printing");
        QTest::addColumn<bool>("besideAnother");
        QTest::newRow("printing every second") << "tick" << true << false;
        QTest::newRow("quiet shell") << "calm" << false << false;
        QTest::newRow("printing beside a quiet pane") << "tick-split" << true << true;
        QTest::newRow("quiet beside a printing pane") << "calm-split" << false << true;
    }

    void rowsSayWhatEachPaneRuns()
    {
        QFETCH(QString, session);
        QFETCH(bool, printing);
        QFETCH(bool, besideAnother);
        const QString ticker = QStringLiteral("while :; do date; sleep 1; done");
        const auto paneIn = [](const QStringList &arguments, const QStringList &command = {}) {
            return QString::fromUtf8(DaemonFixture::tmux(arguments + QStringList{QStringLiteral("-P"), QStringLiteral("-F"),
                                                                                QStringLiteral("#{pane_id}")}
                                                         + command))
                .trimmed();
        };
        QString pane = paneIn({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), session},
                              printing && !besideAnother ? QStringList{ticker} : QStringList{});
        if (besideAnother) {
            const QString other = paneIn({QStringLiteral("split-window"), QStringLiteral("-d"), QStringLiteral("-t"), pane});
            QVERIFY(other.startsWith('%'));
            // The pane printing is the one split off; the other stays quiet.
            const QString first = pane;
            DaemonFixture::tmux({QStringLiteral("respawn-pane"), QStringLiteral("-k"), QStringLiteral("-t"), other, ticker});
            if (printing)
                pane = other;
            else
                pane = first;
        }
        QVERIFY(pane.startsWith('%'));
        const auto facts = [&](const char *format) {
            return QString::fromUtf8(DaemonFixture::tmux({QStringLiteral("display-message"), QStringLiteral("-p"),
                                                          QStringLiteral("-t"), pane, QString::fromLatin1(format)}))
                .trimmed();
        };

        PaneRow row;
        const auto rowOfPane = [&] {
            const std::vector<PaneEntry> panes = AsyncWait::wait(m_client->listPanes());
            for (const PaneEntry &entry : panes) {
                if (entry.paneId == pane) {
                    row = PaneGrouping::row(entry);
                    return true;
                }
            }
            return false;
        };
        // A new pane prints its prompt: a quiet one settles to idle within
        // seconds and stays so, also while the pane beside it prints.
        QVERIFY(TestWait::until([&] { return rowOfPane() && row.isRunning == printing; }, 15000));
        if (!printing) {
            TestWait::run(2500);
            QVERIFY(rowOfPane());
            QVERIFY(!row.isRunning);
        }
        QCOMPARE(row.statusCaption, printing ? QStringLiteral("running") : QStringLiteral("idle"));
        QCOMPARE(facts("#{pane_title}"), QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0));
        // The command a printing pane runs changes as it runs (the shell, its loop, the program it
        // starts), and the row and tmux are read at different moments: wait until they agree.
        const auto expectedLabel = [&] {
            return facts("#{pane_current_command}") + QStringLiteral(" \u00B7 ")
                + QFileInfo(facts("#{pane_current_path}")).fileName();
        };
        QVERIFY2(TestWait::until([&] { return rowOfPane() && row.label == expectedLabel(); }, 15000),
                 qPrintable(row.label + QStringLiteral(" / ") + expectedLabel()));
        QCOMPARE(row.agentKind, PaneAgentKind::Shell);

        // A title the program sets is its label.
        DaemonFixture::tmux({QStringLiteral("select-pane"), QStringLiteral("-t"), pane, QStringLiteral("-T"),
                             QStringLiteral("deploy watcher")});
        QVERIFY(TestWait::until([&] { return rowOfPane() && row.label == QLatin1String("deploy watcher"); }, 5000));
    }

    void historySourceRendersOrFallsBack()
    {
        const QString transcript = TempHome::current()->path(QStringLiteral("agent.jsonl"));
        const QString agent = AgentStubPane::start(QStringLiteral("agent-h"), {QStringLiteral("--transcript"), transcript});
        QVERIFY(TestWait::until([&] {
            QFile file(transcript);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("Apply the change?");
        }, 10000));
        auto screen = std::make_shared<ControlPlanePaneContentSource>(m_client);
        ClaudeHistoryPaneContentSource history(m_client, screen, [] { return 40; }, [] { return true; });

        const QString rendered = AsyncWait::wait(history.captureContent(agent));
        QVERIFY2(rendered.startsWith(QStringLiteral("Please tidy the roster code\nPlanned 3 edits.")), qPrintable(rendered));
        QVERIFY(!rendered.contains(QStringLiteral("<<<")));
        // The stream stays open after its batch: the capture's end cancels it.
        QVERIFY(TestWait::until([&] { return m_daemon->log().contains(QStringLiteral("cancelled")); }, 5000));

        const QString shell = QString::fromUtf8(DaemonFixture::tmux({QStringLiteral("new-session"), QStringLiteral("-d"),
                                                                     QStringLiteral("-s"), QStringLiteral("plain"), QStringLiteral("-P"),
                                                                     QStringLiteral("-F"), QStringLiteral("#{pane_id}")}))
                                  .trimmed();
        DaemonFixture::tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), shell, QStringLiteral("echo plain-screen"), QStringLiteral("Enter")});
        QVERIFY(TestWait::until([&] {
            return AsyncWait::wait(history.captureContent(shell)).contains(QStringLiteral("plain-screen\n"));
        }, 10000));
    }
};

VORLIX_TEST_MAIN_CORE(PanesThroughDaemonTest)
#include "PanesThroughDaemonTest.moc"
