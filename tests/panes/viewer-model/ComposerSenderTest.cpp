// The composer's sending alone, with no daemon behind its socket and the
// relay peer as another machine: a message is pending (and stored) before it
// is sent and stays so when the send fails, a resend of the same text keeps
// its request id; a message goes through the relay with that id and leaves
// nothing pending; the pending message is shown in its own pane before it
// goes again, and never resent into a pane that now runs another program;
// nothing is sent with no pane or only blanks; the recall history is kept per
// pane for listed panes only.

#include "ViewerModelWorld.h"

#include "support/AsyncWait.h"
#include "support/ScriptedPaneSource.h"
#include "support/TestMain.h"

#include <Account/MachineTarget.h>
#include <Panes/ComposerSender.h>
#include <Panes/PaneContentStore.h>
#include <Panes/PaneListStore.h>
#include <Panes/PaneMachineTarget.h>
#include <Panes/PaneRosterFeed.h>
#include <Panes/PaneSelection.h>

#include <relay/RelayPanePeer.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QTest>

namespace {

const QString key = QStringLiteral("vorlix.pending-composer-message.sender-test");

PaneEntry pane(const QString &id, const QString &kind)
{
    PaneEntry entry;
    entry.paneId = id;
    entry.sessionName = QStringLiteral("work");
    entry.agentKind = kind;
    return entry;
}

// What the sender works with; this machine's daemon is never there.
struct SenderWorld {
    ViewerModelWorld world;
    std::shared_ptr<ControlPlaneClient> client = std::make_shared<ControlPlaneClient>(
        TempHome::current()->path(QStringLiteral("no-daemon.sock")), std::nullopt,
        ControlPlaneClient::kStandardRequestTimeout);
    PaneSelection selection{world.defaults};
    PaneMachineTarget machine{world.relaySettings, nullptr, [] { return std::optional(QStringLiteral("token")); }};
    PaneRosterFeed feed{client, {[] { return false; }, [] { return std::optional<int64_t>(); }, [] { return false; }},
                        machine.sourceReader()};
    PaneListStore paneList;
    PaneContentStore content{std::make_shared<ScriptedPaneSource>(), 500};

    std::unique_ptr<ComposerSender> makeSender()
    {
        return std::make_unique<ComposerSender>(ComposerSender::Collaborators{
            client, selection, machine, feed, paneList, content, world.language,
            PendingComposerStorage(world.defaults, key), *world.typedLines});
    }
};

} // namespace

class ComposerSenderTest : public QObject {
    Q_OBJECT

private:
    RelayPeer m_relay;

private slots:
    void initTestCase() { QVERIFY(m_relay.start()); }

    void failedMessageStaysPending()
    {
        SenderWorld w;
        w.world.defaults.remove(key);
        auto sender = w.makeSender();
        w.selection.setPaneId(QStringLiteral("%1"));
        QList<bool> sending;
        connect(sender.get(), &ComposerSender::isSendingChanged, this, [&] { sending << sender->isSending(); });

        QVERIFY(!AsyncWait::wait(sender->sendComposed(QStringLiteral(" first \n"))));
        QVERIFY2(sender->composerErrorText().startsWith(QStringLiteral("Send failed: ")),
                 qPrintable(sender->composerErrorText()));
        QCOMPARE(sending, (QList<bool>{true, false}));
        const PendingComposerMessage first = *sender->pendingComposerMessage();
        QCOMPARE(first.text, QStringLiteral("first"));
        QCOMPARE(first.paneId, QStringLiteral("%1"));

        QVERIFY(!AsyncWait::wait(sender->sendComposed(QStringLiteral("first"))));
        QCOMPARE(sender->pendingComposerMessage()->id, first.id);
        QVERIFY(!AsyncWait::wait(sender->sendComposed(QStringLiteral("second"))));
        QVERIFY(sender->pendingComposerMessage()->id != first.id);

        // The next sender of this viewer finds it.
        auto next = w.makeSender();
        QCOMPARE(next->pendingComposerMessage(), sender->pendingComposerMessage());
        next->discardPendingComposed();
        QVERIFY(!w.world.defaults.contains(key));
    }

    void nothingToSend()
    {
        SenderWorld w;
        w.world.defaults.remove(key);
        auto sender = w.makeSender();
        sender->setComposerError(QStringLiteral("earlier"));
        QVERIFY(!AsyncWait::wait(sender->sendComposed(QStringLiteral("no pane"))));
        w.selection.setPaneId(QStringLiteral("%1"));
        QVERIFY(!AsyncWait::wait(sender->sendComposed(QStringLiteral(" \n\t "))));
        QCOMPARE(sender->composerErrorText(), QStringLiteral("earlier"));
        QVERIFY(!sender->pendingComposerMessage());
    }

    void otherMachineGetsTheMessageThroughTheRelay()
    {
        SenderWorld w;
        w.world.defaults.remove(key);
        RelayPanePeer panes(m_relay);
        panes.setBearerToken(QByteArray("token"));
        panes.setRoster(42, ViewerModelWorld::relayRoster({QStringLiteral("%1")}, QStringLiteral("claude")));
        panes.setContent(42, QStringLiteral("%1"), QStringLiteral("ready\n"));
        w.world.relaySettings.setEndpoint(RelayEndpoint::custom(m_relay.baseUrl().toString() + QStringLiteral("/")));
        QVERIFY(w.machine.apply(MachineTarget::remote(42, QStringLiteral("Studio"))));
        auto sender = w.makeSender();
        w.selection.setPaneId(QStringLiteral("%1"));

        QVERIFY2(AsyncWait::wait(sender->sendComposed(QStringLiteral(" ship it "))),
                 qPrintable(sender->composerErrorText()));
        QCOMPARE(panes.texts().size(), 1);
        const nlohmann::json sent = nlohmann::json::parse(panes.texts().first().body.toStdString());
        QCOMPARE(QString::fromStdString(sent["text"].get<std::string>()), QStringLiteral("ship it"));
        QVERIFY(sent.contains("clientRequestId"));
        QVERIFY(!sender->pendingComposerMessage());
        QVERIFY(!w.world.defaults.contains(key));
        QCOMPARE(w.selection.remembered(), std::optional(QStringLiteral("%1")));
        m_relay.clearRoutes();
    }

    void pendingMessageGoesBackToItsPaneOnly()
    {
        SenderWorld w;
        w.world.defaults.remove(key);
        w.paneList.apply({pane(QStringLiteral("%1"), QStringLiteral("claude")),
                          pane(QStringLiteral("%2"), QStringLiteral("codex"))});
        auto sender = w.makeSender();
        w.selection.setPaneId(QStringLiteral("%2"));
        QVERIFY(!AsyncWait::wait(sender->sendComposed(QStringLiteral("for codex"))));

        // Retried from another pane: the model is asked to show the message's pane first.
        w.selection.setPaneId(QStringLiteral("%1"));
        QStringList shown;
        connect(sender.get(), &ComposerSender::showPaneRequested, this, [&](const QString &paneId) {
            shown << paneId;
            w.selection.setPaneId(paneId);
        });
        QVERIFY(!AsyncWait::wait(sender->retryPendingComposed()));
        QCOMPARE(shown, QStringList{QStringLiteral("%2")});
        QVERIFY(sender->composerErrorText().startsWith(QStringLiteral("Send failed: ")));

        // The pane now runs another program: the message is kept, not sent, and says why.
        w.paneList.apply({pane(QStringLiteral("%2"), QStringLiteral("shell"))});
        QVERIFY(!AsyncWait::wait(sender->retryPendingComposed()));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(
            sender->composerErrorText(),
            QStringLiteral("Not sent: the pane this message was written for is gone or now runs another program."));
        QCOMPARE(sender->pendingComposerMessage()->text, QStringLiteral("for codex"));
    }

    void recallHistoryPerListedPane()
    {
        SenderWorld w;
        auto sender = w.makeSender();
        sender->recordSentMessage(QStringLiteral("%1"), QStringLiteral(" a "));
        sender->recordSentMessage(QStringLiteral("%1"), QStringLiteral("a"));
        sender->recordSentMessage(QStringLiteral("%1"), QStringLiteral("b"));
        sender->recordSentMessage(QStringLiteral("%2"), QStringLiteral("c"));
        QCOMPARE(sender->sentHistory(QStringLiteral("%1")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        sender->pruneSentMessageHistory({QStringLiteral("%2")});
        QVERIFY(sender->sentHistory(QStringLiteral("%1")).isEmpty());
        QCOMPARE(sender->sentHistory(QStringLiteral("%2")), QStringList{QStringLiteral("c")});
    }
};

VORLIX_TEST_MAIN_GUI(ComposerSenderTest)
#include "ComposerSenderTest.moc"
