// The selected pane's transcript store: capture pacing and health, what each
// capture publishes, selection, resync, the kick throttle and late captures.

#include "support/ScriptedPaneSource.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Panes/PaneContentStore.h>

#include <ControlPlaneCore/ControlPlaneClient.h>

#include <QCoroTimer>
#include <QTest>

namespace {

// The question and options travel as base64: "Go?" becomes R28/ and the empty list "[]" becomes
// W10=. All three values go into one arg() call, which fills the places in a single pass, so a
// percent sign in an id is not taken for a place.
QString marker(const QString &id)
{
    return QStringLiteral("<<<LANTERN-AWAITING id=%1 question_b64=%2 options_b64=%3 style=yes-no>>>")
        .arg(id, QString::fromLatin1(QByteArray("Go?").toBase64()), QString::fromLatin1(QByteArray("[]").toBase64()));
}

// The waits the store asked for; each returns on the next turn of the event loop.
struct RecordedWaits {
    // Filled through the pointer that sleeper() captures, so this object must stay in place and
    // alive while a store may still ask for a wait.
    QList<double> seconds;
    PaneContentStore::Sleeper sleeper()
    {
        return [this](double s, CancellationToken) -> QCoro::Task<void> {
            // Noted before the coroutine suspends; nothing after the wait touches the captures.
            // One real millisecond serves for any length, so a 2 s pace is checked without sitting
            // through it.
            seconds << s;
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        };
    }
};

QString kinds(const QList<LineDiffer::Change> &changes)
{
    QStringList out;
    // Whatever is not an append reads as a replace. Lines that join to nothing leave the bare
    // word, so a replace by no lines gives "replace:".
    for (const auto &c : changes)
        out << (c.kind == LineDiffer::Change::Kind::Append ? QStringLiteral("append:") + c.lines.join(',')
                                                          : QStringLiteral("replace:") + c.lines.join(','));
    return out.join(QLatin1Char(' '));
}

} // namespace

// The store is driven in two ways: select() starts its capture loop against a scripted source,
// while ingest() hands it a text directly with no loop running. Stores are built per test, so none
// depends on what another left behind.
class PaneContentStoreTest : public QObject {
    Q_OBJECT

private slots:
    // Until the first success: 2 s limit, 0.25 s apart. Then the source's own
    // limit at the activity's pace, failures included.
    void pacingAndHealth()
    {
        auto source = std::make_shared<ScriptedPaneSource>();
        source->script({ScriptedPaneSource::failure(), ScriptedPaneSource::failure(), ScriptedPaneSource::text("a"),
                        ScriptedPaneSource::failure(), ScriptedPaneSource::failure(), ScriptedPaneSource::text("a\nb")});
        PaneContentStore store(source, 500);
        RecordedWaits waits;
        store.setSleeper(waits.sleeper());
        QList<PaneContentStore::CaptureHealth> health;
        // Four calls at the time of a health change means the fourth capture has just failed and
        // turned Live into Retrying. Going idle here takes effect before the wait after that
        // capture is chosen.
        connect(&store, &PaneContentStore::captureHealthChanged, this, [&](PaneContentStore::CaptureHealth h) {
            health << h;
            if (source->calls().size() == 4)
                store.setActivity(PaneContentStore::Activity::Idle);
        });
        store.select(QStringLiteral("%1"));
        QVERIFY(TestWait::until([&] { return source->calls().size() >= 6; }, 5000));
        store.stop();
        QList<std::optional<double>> limits;
        // The loop may go past the sixth capture before stop() takes hold, so the surplus is cut
        // off.
        for (const auto &call : source->calls().mid(0, 6))
            limits << call.timeout;
        // The limit is set before a capture's result is known: the third call, the first to
        // succeed, still carries 2 s, and the fourth is the first without a limit of the store's.
        QCOMPARE(limits, (QList<std::optional<double>>{2.0, 2.0, 2.0, std::nullopt, std::nullopt, std::nullopt}));
        // Two failures before any success give 0.25 twice, the first success gives the 0.35 of the
        // starting activity, and the two failures after the switch to idle give 2.0, not 0.25
        // again.
        QCOMPARE(waits.seconds.mid(0, 5), (QList<double>{0.25, 0.25, 0.35, 2.0, 2.0}));
        using H = PaneContentStore::CaptureHealth;
        // Six captures give four signals, because a failure following a failure changes nothing.
        QCOMPARE(health, (QList<H>{H::Retrying, H::Live, H::Retrying, H::Live}));
        QVERIFY(store.hasCaptured());
        QCOMPARE(store.lines(), (QStringList{"a", "b"}));
    }

    void whatACapturePublishes()
    {
        PaneContentStore store(std::make_shared<ScriptedPaneSource>(), 500);
        QList<LineDiffer::Change> changes;
        connect(&store, &PaneContentStore::transcriptChanged, this, [&](const LineDiffer::Change &c) { changes << c; });
        int promptSignals = 0;
        connect(&store, &PaneContentStore::awaitingPromptChanged, this, [&] { ++promptSignals; });

        // Blank lines and an input box only: captured, but nothing to show.
        const QString box = QStringLiteral("\n\n") + QString(20, QChar(0x2500)) + QStringLiteral("\n> \n") + QString(20, QChar(0x2500)) + "\n";
        store.ingest(box);
        // Empty differs from Loading: a capture did arrive, and it left nothing to show once the
        // box was stripped.
        QCOMPARE(store.loadState().kind(), LoadState::Kind::Empty);
        QVERIFY(store.hasCaptured());
        QCOMPARE(store.captureHealth(), PaneContentStore::CaptureHealth::Live);

        const QString asking = QStringLiteral("work\n") + marker("q1") + "\n" + box;
        store.ingest(asking);
        QCOMPARE(store.loadState().kind(), LoadState::Kind::Loaded);
        QCOMPARE(store.awaitingPromptItem().id(), QStringLiteral("q1"));
        // The marker's option list is empty, so the choices do not come from that list.
        QVERIFY(store.awaitingPromptItem().hasChoices());
        // The box is stripped from the transcript, not from what the prompt is read from.
        QCOMPARE(store.lines().at(1), marker("q1"));
        QVERIFY(!store.lines().contains(QStringLiteral("> ")));

        store.clearAwaiting();
        // The same text again yields no change and must not bring back a prompt that was just
        // answered, although its marker is still on the screen.
        QCOMPARE(store.ingest(asking), LineDiffer::Change::none());
        QVERIFY(!store.awaitingPrompt());
        store.ingest(QStringLiteral("work\n") + marker("q1") + "\nmore\n" + box);
        QCOMPARE(store.awaitingPromptItem().id(), QStringLiteral("q1"));
        // Set by the first marker, cleared by clearAwaiting(), set again once the screen changed.
        // The blank capture and the repeated one add no signal.
        QCOMPARE(promptSignals, 3);
        // The blank rows under the output are no part of the transcript: a
        // line printed after it is appended.
        QCOMPARE(kinds(changes), QStringLiteral("append: replace:work,") + marker("q1") + QStringLiteral(" append:more"));
        QCOMPARE(store.lines(), (QStringList{"work", marker("q1"), "more"}));
        QVERIFY(!store.isEmpty());
    }

    // While the transcript comes from elsewhere (the agent's history), the
    // prompt is read from what the pane shows, captured at each poll: a
    // failed read keeps it, an answer clears it until the screen changes.
    void promptFromWhatThePaneShows()
    {
        auto history = std::make_shared<ScriptedPaneSource>();
        history->script({ScriptedPaneSource::text("Planned 3 edits.")});
        auto screen = std::make_shared<ScriptedPaneSource>();
        // The marker is in the screen text alone, so a prompt with id s1 cannot have come from the
        // history.
        const QString shown = QStringLiteral("Planned 3 edits.\n") + marker("s1");
        screen->script({ScriptedPaneSource::text(shown), ScriptedPaneSource::failure()});
        PaneContentStore store(history, 500);
        RecordedWaits waits;
        store.setSleeper(waits.sleeper());
        store.setPromptSource([screen] { return screen; });
        store.select(QStringLiteral("%4"));
        // A third screen read means the failed second one is already behind the store.
        QVERIFY(TestWait::until([&] { return screen->calls().size() >= 3; }, 5000));
        store.stop();
        QCOMPARE(store.awaitingPromptItem().id(), QStringLiteral("s1"));
        QCOMPARE(store.lines(), QStringList{QStringLiteral("Planned 3 edits.")});
        // Health follows the transcript's source; the failed screen read does not turn it to
        // Retrying.
        QCOMPARE(store.captureHealth(), PaneContentStore::CaptureHealth::Live);
        QCOMPARE(screen->calls().first().paneId, QStringLiteral("%4"));
        QCOMPARE(screen->calls().first().timeout, std::optional<double>(2.0));

        store.clearAwaiting();
        store.ingest(QStringLiteral("Planned 3 edits."), shown);
        QVERIFY(!store.awaitingPrompt());
        // The transcript is the same as before. The extra row on the screen is enough to bring the
        // answered prompt back.
        store.ingest(QStringLiteral("Planned 3 edits."), shown + QStringLiteral("\n1"));
        QCOMPARE(store.awaitingPromptItem().id(), QStringLiteral("s1"));
    }

    void selectionResyncAndKicks()
    {
        auto source = std::make_shared<ScriptedPaneSource>();
        source->script({ScriptedPaneSource::text(QStringLiteral("one\ntwo"))});
        PaneContentStore store(source, 500);
        RecordedWaits waits;
        store.setSleeper([](double, CancellationToken cancel) -> QCoro::Task<void> {
            // Long waits: only restarts make new captures.
            QCoro::Task<void> waiting = ControlPlaneClient::sleep(60, cancel);
            co_await waiting;
        });
        // The kick throttle reads this variable through the clock, so the test moves time by hand
        // and real delays do not count.
        qint64 now = 1000;
        store.setClock([&] { return now; });
        QList<LineDiffer::Change> changes;
        connect(&store, &PaneContentStore::transcriptChanged, this, [&](const LineDiffer::Change &c) { changes << c; });

        store.select(QStringLiteral("%1"));
        QVERIFY(TestWait::until([&] { return store.lines().size() == 2; }, 5000));
        store.select(QStringLiteral("%1"));
        QCOMPARE(source->calls().size(), 1);

        changes.clear();
        store.resync();
        QCOMPARE(kinds(changes), QStringLiteral("replace:one,two"));
        // Gives a capture wrongly started by the second select() or by resync() time to show up;
        // resync() republishes the lines already held.
        TestWait::run(20);
        QCOMPARE(source->calls().size(), 1);

        store.kickImmediateCapture();
        now += 100;
        store.kickImmediateCapture();
        TestWait::run(20);
        QCOMPARE(source->calls().size(), 2);
        now += 60;
        // The kick at 1000 captured and the one at 1100 was dropped. This one, at 1160, is 60
        // after the dropped kick but 160 after the accepted one, so the interval runs from the
        // last accepted kick.
        store.kickImmediateCapture();
        QVERIFY(TestWait::until([&] { return source->calls().size() == 3; }, 2000));

        changes.clear();
        store.select(std::nullopt);
        QCOMPARE(kinds(changes), QStringLiteral("replace:"));
        QCOMPARE(store.loadState().kind(), LoadState::Kind::Loading);
        QCOMPARE(store.captureHealth(), PaneContentStore::CaptureHealth::Waiting);
        // With no pane selected a kick has nothing to capture, and the call count stays at 3.
        store.kickImmediateCapture();
        TestWait::run(20);
        QCOMPARE(source->calls().size(), 3);
    }

    // A capture of the previous pane that lands after the switch is dropped.
    void lateCaptureOfThePreviousPaneIsDropped()
    {
        auto source = std::make_shared<ScriptedPaneSource>();
        source->setResponder([](const QString &paneId) {
            return paneId == QLatin1String("%1") ? ScriptedPaneSource::text(QStringLiteral("old pane"), 150)
                                                 : ScriptedPaneSource::text(QStringLiteral("new pane"));
        });
        auto store = std::make_unique<PaneContentStore>(source, 500);
        RecordedWaits waits;
        store->setSleeper(waits.sleeper());
        store->select(QStringLiteral("%1"));
        store->select(QStringLiteral("%2"));
        // Runs past the old pane's 150, so its text has had time to arrive and its absence means
        // it was dropped.
        TestWait::run(300);
        QVERIFY(!store->lines().contains(QStringLiteral("old pane")));
        QVERIFY(store->lines().contains(QStringLiteral("new pane")));
        // Destroying the store while a capture is under way ends its loop safely.
        store->select(QStringLiteral("%1"));
        store.reset();
        // Keeps the event loop turning while the source is still alive, so the answer to the
        // destroyed store's capture comes in during the test.
        TestWait::run(300);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it.
VORLIX_TEST_MAIN_CORE(PaneContentStoreTest)
#include "PaneContentStoreTest.moc"
