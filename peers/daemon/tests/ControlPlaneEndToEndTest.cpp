// The app's control-plane client against the reference daemon over real tmux.
#include "support/AsyncWait.h"
#include "support/DaemonFixture.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <ControlPlaneCore/ControlPlaneClient.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

// Runs the control-plane client against a daemon that one fixture starts for the whole class. Each
// test builds its own client, spawns a shell where it needs a pane, and waits for text or frames
// with a deadline, because the daemon, tmux and the shell all work asynchronously. Commands are
// sent as shell arithmetic, so the computed result can only come from a shell that ran them and
// not from the echo of the typed line. The tests share m_daemon, so the two that stop it start it
// again before they end.
class ControlPlaneEndToEndTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DaemonFixture> m_daemon;

    std::unique_ptr<ControlPlaneClient> makeClient()
    {
        return std::make_unique<ControlPlaneClient>(ControlPlaneClient::defaultSocketPath(),
                                                    ControlPlaneClient::environmentToken(),
                                                    ControlPlaneClient::kStandardRequestTimeout);
    }

    // The pane's text once `pattern` shows up in it (or after 10 s).
    QString captureUntil(ControlPlaneClient &client, const QString &paneId, const QRegularExpression &pattern)
    {
        // The deadline bounds the polling only. When it passes, the last text read is returned
        // without any sign of failure, so callers must check the content themselves.
        QDeadlineTimer deadline(10000);
        QString content;
        while (!deadline.hasExpired()) {
            content = AsyncWait::wait(client.capture(paneId)).content;
            if (pattern.match(content).hasMatch())
                break;
            TestWait::run(100);
        }
        return content;
    }

    // Reads terminal frames until one satisfies `match`; returns it, or an empty array.
    static QByteArray readFrameUntil(TerminalAttachSession &session, const std::function<bool(const QByteArray &)> &match)
    {
        // The deadline is looked at between frames, and each wait has its own limit of 10 s, so a
        // call can take longer than 10 s in all.
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            // Frames that do not match are consumed and lost, so successive calls must look for
            // frames in the order in which the daemon sends them.
            const auto frame = AsyncWait::wait(session.events().next(), std::chrono::seconds(10));
            if (!frame)
                return {};
            if (match(*frame))
                return *frame;
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        // Checked before the fixture is built, so a missing binary is reported by name. When
        // initTestCase fails, Qt Test runs none of the test functions.
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        m_daemon = std::make_unique<DaemonFixture>();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
    }

    void cleanupTestCase() { m_daemon.reset(); }

    void listsCapturesAndSends()
    {
        auto client = makeClient();
        const QString paneId = AsyncWait::wait(client->spawnShell());
        QVERIFY(paneId.startsWith(QLatin1Char('%')));

        // Until the new pane's shell has started, tmux names the program
        // before it: the kind reads "shell" once the shell runs.
        std::optional<PaneEntry> pane;
        QDeadlineTimer deadline(10000);
        for (;;) {
            const std::vector<PaneEntry> panes = AsyncWait::wait(client->listPanes());
            const auto it = std::find_if(panes.begin(), panes.end(), [&](const PaneEntry &p) { return p.paneId == paneId; });
            // The pane has to be listed from the first poll on. Only its kind may lag behind,
            // which is what the loop waits for.
            QVERIFY(it != panes.end());
            // Copies the entry, since the iterator points into a list that dies with this round of
            // the loop.
            pane = *it;
            // Running out of time also leaves the loop, so that the comparison of agentKind below
            // fails and prints the kind last seen.
            if (pane->agentKind == QStringLiteral("shell") || deadline.hasExpired())
                break;
            TestWait::run(50);
        }
        QCOMPARE(pane->sessionName, QStringLiteral("vorlix"));
        QCOMPARE(pane->agentKind, std::optional<QString>(QStringLiteral("shell")));
        QVERIFY(pane->paneWidth > 0);

        const SendResult sent = AsyncWait::wait(client->send(paneId, QStringLiteral("echo e2e-$((7*6))"), std::nullopt,
                                                             QUuid::createUuid()));
        QVERIFY(sent.ok);
        // The typed line shows e2e-$((7*6)). Only the output has e2e-42 alone on a line, which the
        // anchors and the multiline option require.
        const QString content =
            captureUntil(*client, paneId, QRegularExpression(QStringLiteral("^e2e-42$"), QRegularExpression::MultilineOption));
        QVERIFY2(content.contains(QLatin1String("e2e-42\n")), qPrintable(content));
    }

    void attachReceivesThePanesOutput()
    {
        auto client = makeClient();
        const QString paneId = AsyncWait::wait(client->spawnShell());
        bool connectSent = false;
        auto session = client->terminalAttach(paneId, 100, 30, QStringLiteral("takeover"), true, 200, true, std::nullopt,
                                              [&connectSent] { connectSent = true; });

        // Takes the first frame that is not empty. Its first byte is the frame's type: 4 opens the
        // stream and is followed by JSON with the size asked for above.
        const QByteArray ready = readFrameUntil(*session, [](const QByteArray &f) { return !f.isEmpty(); });
        QVERIFY(ready.startsWith(char(4)));
        QVERIFY(ready.contains("\"cols\":100"));
        QVERIFY(connectSent);
        // The lone byte 11 ends the replay of history. Reading up to it here means that the search
        // below sees only frames that follow it.
        QVERIFY(!readFrameUntil(*session, [](const QByteArray &f) { return f == QByteArray(1, char(11)); }).isEmpty());

        // The leading byte 1 marks the frame as keyboard input, and the final \r presses Enter.
        session->input(QByteArray(1, char(1)) + "echo live-$((3*4))\r");
        const QByteArray output = readFrameUntil(*session, [](const QByteArray &f) {
            // Type 3 carries pane output. Each frame is tested by itself, so the result and its
            // line end must arrive together in one frame.
            return f.startsWith(char(3)) && f.contains("live-12\r\n");
        });
        QVERIFY(!output.isEmpty());
        session->detach();
        QVERIFY(session->isClosed());
        // The daemon let go of the attach: the pane still answers.
        QVERIFY(AsyncWait::wait(client->capture(paneId)).content.contains(QLatin1String("live-12")));
    }

    void reconnectingWatchFollowsTheDaemon()
    {
        auto client = makeClient();
        // Filled by the callback through a reference. It is declared before the stream and
        // therefore outlives it, even when a failed check leaves the function early.
        QList<std::optional<QString>> generations;
        auto stream = client->watchPanesReconnecting(BackoffSchedule::standard(),
                                                     [&generations](std::optional<QString> g) { generations << g; });
        const auto first = AsyncWait::wait(stream.next(), std::chrono::seconds(15));
        QVERIFY(first);
        QCOMPARE(first->kind(), WatchEvent::Kind::Snapshot);
        QVERIFY(TestWait::until([&] { return client->connectionState() == ConnectionState::connected(); }, 5000));
        QVERIFY(!generations.isEmpty() && generations.first().has_value());

        m_daemon->stop();
        // Waits until the client has noticed the loss. Without this step the wait for connected()
        // below could be met by the old connection.
        QVERIFY2(TestWait::until([&] { return client->connectionState() == ConnectionState::unavailable(); }, 15000),
                 qPrintable(client->connectionState().debugText()));

        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        QVERIFY2(TestWait::until([&] { return client->connectionState() == ConnectionState::connected(); }, 20000),
                 qPrintable(client->connectionState().debugText()));
        // The new run reported a new generation.
        QVERIFY(generations.size() >= 2);
        QVERIFY(generations.last().has_value());
        // Compares only the last value with the first, so further reports in between, empty ones
        // included, do not matter.
        QVERIFY(generations.last() != generations.first());
        stream.cancel();
    }

    void toolReportsTheRunningDaemon()
    {
        QByteArray out;
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("daemon"), QStringLiteral("status")}, &out), 0);
        QVERIFY2(out.contains("launchd loaded : yes\n"), out.constData());
        // The line end closes the number: a pid of 12 would otherwise also be found in "pid :
        // 123".
        QVERIFY2(out.contains("pid : " + QByteArray::number(m_daemon->pid()) + '\n'), out.constData());

        m_daemon->stop();
        // The status command exits with 0 for a stopped daemon too. Only its text tells the two
        // states apart.
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("daemon"), QStringLiteral("status")}, &out), 0);
        QVERIFY2(out.contains("launchd loaded : no\n"), out.constData());
        QVERIFY2(out.contains("pid : \n"), out.constData());
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
    }
};

VORLIX_TEST_MAIN_CORE(ControlPlaneEndToEndTest)
#include "ControlPlaneEndToEndTest.moc"
