// Composed messages against the reference daemon over real tmux: a message
// written while the daemon is down stays pending (across a restart of the
// app too) and reaches its pane once when the daemon is back, never the pane
// that took its number on a new tmux server; a resend keeps its request id
// only for the same text, so a daemon that already took it types it once and
// still types a different one; each viewer keeps its own pending message.

#include "ViewerModelWorld.h"

#include "support/AsyncWait.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <QRegularExpression>
#include <QTest>

class ViewerComposerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DaemonFixture> m_daemon;
    std::unique_ptr<ViewerModelWorld> m_world;

    // A started viewer showing `pane` in a stream.
    std::unique_ptr<TerminalViewerModel> showing(const QString &pane,
                                                 TerminalViewerModel::Host host = TerminalViewerModel::Host::LiveTerminal,
                                                 const QString &key = QString::fromLatin1(PendingComposerStorage::defaultKey))
    {
        auto model = m_world->makeModel(host, key);
        model->select(pane, false);
        model->start();
        if (!TestWait::until([&] { return model->canSend(); }, 15000))
            qWarning("the viewer never showed %s", qPrintable(pane));
        return model;
    }

    QString storedPending(const QString &key = QString::fromLatin1(PendingComposerStorage::defaultKey)) const
    {
        return QString::fromUtf8(m_world->defaults.value(key).toByteArray());
    }

private slots:
    void init()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        m_daemon = std::make_unique<DaemonFixture>();
        m_daemon->killTmuxServer();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        m_world = std::make_unique<ViewerModelWorld>();
        m_world->defaults.remove(QString::fromLatin1(PendingComposerStorage::defaultKey));
    }

    void cleanup()
    {
        m_world.reset();
        m_daemon.reset();
    }

    void messageWrittenWhileDaemonIsDownArrivesOnce()
    {
        const QString record = TempHome::current()->path(QStringLiteral("received.txt"));
        const QString pane = ViewerModelWorld::recordingAgent(QStringLiteral("agent"), QStringLiteral("claude"), record);
        auto earlier = showing(pane);
        QVERIFY(earlier->canSend());

        QVERIFY(m_daemon->stop());
        QTRY_COMPARE_WITH_TIMEOUT(earlier->state(), ViewerState::daemonNotRunning(), 15000);
        QVERIFY(!AsyncWait::wait(earlier->sendComposed(QStringLiteral("first\n"))));
        QVERIFY2(earlier->composer()->composerErrorText().startsWith(QStringLiteral("Send failed: ")),
                 qPrintable(earlier->composer()->composerErrorText()));
        const QUuid firstId = earlier->composer()->pendingComposerMessage()->id;
        // The same message again keeps its request id; a different one gets a new id.
        QVERIFY(!AsyncWait::wait(earlier->sendComposed(QStringLiteral("first"))));
        QCOMPARE(earlier->composer()->pendingComposerMessage()->id, firstId);
        QVERIFY(!AsyncWait::wait(earlier->sendComposed(QStringLiteral(" second "))));
        const PendingComposerMessage pending = *earlier->composer()->pendingComposerMessage();
        QVERIFY(pending.id != firstId);
        QCOMPARE(pending.text, QStringLiteral("second"));
        QCOMPARE(pending.paneId, pane);
        QCOMPARE(PendingComposerMessage::fromJson(storedPending().toUtf8()), std::optional(pending));
        QVERIFY(!earlier->composer()->isSending());

        // The app quits; the next run finds the message and sends it once the daemon is back.
        earlier->stop();
        earlier.reset();
        auto next = m_world->makeModel();
        QCOMPARE(next->composer()->pendingComposerMessage(), std::optional(pending));
        next->start();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        QTRY_COMPARE_WITH_TIMEOUT(ViewerModelWorld::recordedLines(record), QStringList{QStringLiteral("second")}, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!next->composer()->pendingComposerMessage(), 5000);
        QVERIFY(storedPending().isEmpty());
        QCOMPARE(next->persistedSelectedPaneId(), std::optional(pane));
        QCOMPARE(next->selectedPaneId(), std::optional(pane));
        TestWait::run(1000);
        QCOMPARE(ViewerModelWorld::recordedLines(record), QStringList{QStringLiteral("second")});

        // A refused key shows its own error line.
        AsyncWait::wait(next->sendNavKey(QStringLiteral("no such key")));
        QVERIFY2(next->composer()->composerErrorText().startsWith(QStringLiteral("Couldn't send no such key: ")),
                 qPrintable(next->composer()->composerErrorText()));
        next->stop();
    }

    // The daemon already took the pending message under its request id (its
    // reply never came back); the viewer sends again to the same pane.
    void resendAfterTheDaemonTookIt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("received");
        // The same message keeps its id: the daemon types it once.
        QTest::newRow("same text") << QStringLiteral(" first \n") << QStringList{QStringLiteral("first")};
        // A different message must not carry that id, or the daemon would drop it.
        QTest::newRow("other text") << QStringLiteral("second")
                                    << QStringList{QStringLiteral("first"), QStringLiteral("second")};
    }

    void resendAfterTheDaemonTookIt()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, received);
        const QString record = TempHome::current()->path(QStringLiteral("taken.txt"));
        QFile::remove(record);
        const QString pane = ViewerModelWorld::recordingAgent(QStringLiteral("agent"), QStringLiteral("claude"), record);
        const QUuid taken = QUuid::createUuid();
        const SendResult first = AsyncWait::wait(
            m_world->newClient()->send(pane, QStringLiteral("first"), std::nullopt, taken));
        QVERIFY(first.ok);
        QTRY_COMPARE_WITH_TIMEOUT(ViewerModelWorld::recordedLines(record), QStringList{QStringLiteral("first")}, 5000);
        // Left by an earlier run without where it was going: kept, not sent by itself.
        m_world->defaults.setValue(QString::fromLatin1(PendingComposerStorage::defaultKey),
                                   PendingComposerMessage{taken, pane, QStringLiteral("first")}.toJson());

        auto model = showing(pane);
        QCOMPARE(model->composer()->pendingComposerMessage()->id, taken);
        QVERIFY(AsyncWait::wait(model->sendComposed(typed)));
        QVERIFY(!model->composer()->pendingComposerMessage());
        TestWait::run(500);
        QCOMPARE(ViewerModelWorld::recordedLines(record), received);
        model->stop();
    }

    void pendingMessageIsNotTypedIntoAReusedPane()
    {
        const QString record = TempHome::current()->path(QStringLiteral("agent.txt"));
        const QString agent = ViewerModelWorld::recordingAgent(QStringLiteral("agent"), QStringLiteral("claude"), record);
        auto earlier = showing(agent);
        QVERIFY(m_daemon->stop());
        QTRY_COMPARE_WITH_TIMEOUT(earlier->state(), ViewerState::daemonNotRunning(), 15000);
        QVERIFY(!AsyncWait::wait(earlier->sendComposed(QStringLiteral("git reset --hard"))));
        earlier->stop();
        earlier.reset();

        // A new tmux server numbers its panes from the start again: a shell takes the agent's id.
        m_daemon->killTmuxServer();
        // The old server may still be going away while the new one starts.
        auto freshShell = [] {
            const QString made = ViewerModelWorld::plainPane(QStringLiteral("fresh"));
            if (!made.isEmpty())
                return made;
            return QString::fromUtf8(DaemonFixture::tmux({QStringLiteral("display-message"), QStringLiteral("-p"),
                                                          QStringLiteral("-t"), QStringLiteral("=fresh:"),
                                                          QStringLiteral("#{pane_id}")}))
                .trimmed();
        };
        QString shell;
        QTRY_VERIFY_WITH_TIMEOUT(!(shell = freshShell()).isEmpty(), 5000);
        QCOMPARE(shell, agent);
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));

        auto next = m_world->makeModel();
        next->start();
        QTRY_COMPARE_WITH_TIMEOUT(next->composer()->composerErrorText(),
                                  QStringLiteral("Not sent: the pane this message was written for is gone or now runs "
                                                 "another program."),
                                  20000);
        QVERIFY(!AsyncWait::wait(next->retryPendingComposed()));
        TestWait::run(500);
        const QByteArray screen = DaemonFixture::tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"),
                                                       QStringLiteral("-t"), shell});
        QVERIFY2(!screen.contains("git reset"), screen.constData());
        // Kept and shown until the user sends or drops it.
        QCOMPARE(next->composer()->pendingComposerMessage()->text, QStringLiteral("git reset --hard"));
        QVERIFY(!storedPending().isEmpty());
        next->composer()->discardPendingComposed();
        QVERIFY(!next->composer()->pendingComposerMessage());
        QVERIFY(storedPending().isEmpty());
        next->stop();
    }

    void eachViewerKeepsItsOwnPendingMessage()
    {
        const QString panelKey = QStringLiteral("vorlix.pending-composer-message.panel-test");
        m_world->defaults.remove(panelKey);
        const QString record = TempHome::current()->path(QStringLiteral("shared.txt"));
        const QString pane = ViewerModelWorld::recordingAgent(QStringLiteral("agent"), QStringLiteral("codex"), record);
        auto live = showing(pane);
        auto panel = showing(pane, TerminalViewerModel::Host::FloatingPanel, panelKey);

        QVERIFY(m_daemon->stop());
        QTRY_COMPARE_WITH_TIMEOUT(live->state(), ViewerState::daemonNotRunning(), 15000);
        QVERIFY(!AsyncWait::wait(live->sendComposed(QStringLiteral("from the live terminal"))));
        live->stop();

        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        QTRY_VERIFY_WITH_TIMEOUT(panel->canSend(), 20000);
        QVERIFY(AsyncWait::wait(panel->sendComposed(QStringLiteral("from the panel"))));
        QVERIFY(storedPending(panelKey).isEmpty());
        // The panel's success leaves the live terminal's message alone.
        QCOMPARE(PendingComposerMessage::fromJson(storedPending().toUtf8())->text,
                 QStringLiteral("from the live terminal"));
        QTRY_COMPARE_WITH_TIMEOUT(ViewerModelWorld::recordedLines(record), QStringList{QStringLiteral("from the panel")},
                                  5000);
        panel->stop();
    }
};

VORLIX_TEST_MAIN_GUI(ViewerComposerTest)
#include "ViewerComposerTest.moc"
