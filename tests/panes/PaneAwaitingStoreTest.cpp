// The awaiting-you set over every pane: passes, what is published and when the
// set's change is announced, failed captures, the roster's changes and the loop,
// which sleeps on an empty roster until panes arrive.

#include "support/MainThreadTimers.h"
#include "support/ScriptedPaneSource.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Panes/PaneAwaitingStore.h>

#include <QCoroTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

namespace {

QString awaitingMarker(const QString &id)
{
    return QStringLiteral("<<<LANTERN-AWAITING id=%1 question_b64=%2 options_b64=%3 style=numbered>>>")
        .arg(id, QString::fromLatin1(QByteArray("Deploy?").toBase64()),
             QString::fromLatin1(QByteArray(R"(["1: Yes","2: No"])").toBase64()));
}

} // namespace

class PaneAwaitingStoreTest : public QObject {
    Q_OBJECT

private:
    // Each pane answers with its entry; a missing entry fails.
    QHash<QString, QString> m_screens;
    QList<double> m_waits;
    int m_passes = 0;

    std::shared_ptr<ScriptedPaneSource> screens()
    {
        auto source = std::make_shared<ScriptedPaneSource>();
        source->setResponder([this](const QString &paneId) {
            const auto it = m_screens.constFind(paneId);
            return it == m_screens.constEnd() ? ScriptedPaneSource::failure() : ScriptedPaneSource::text(*it);
        });
        return source;
    }

    void record(PaneAwaitingStore &store)
    {
        store.setSleeper([this](double s, CancellationToken) -> QCoro::Task<void> {
            m_waits << s;
            ++m_passes;
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        });
    }

    bool waitPasses(int more)
    {
        const int target = m_passes + more;
        return TestWait::until([&] { return m_passes >= target; }, 5000);
    }

private slots:
    void init()
    {
        m_screens.clear();
        m_waits.clear();
        m_passes = 0;
    }

    void passesOverTheRoster()
    {
        auto source = screens();
        PaneAwaitingStore store(source);
        record(store);
        QList<QSet<QString>> changes;
        int publishes = 0;
        connect(&store, &PaneAwaitingStore::awaitingSetChanged, this, [&](const QSet<QString> &ids) { changes << ids; });
        connect(&store, &PaneAwaitingStore::awaitingPaneIdsChanged, this, [&] { ++publishes; });

        // No panes: no pass, nothing captured, until a roster brings panes;
        // then passes a pollInterval apart.
        store.start();
        store.start();
        TestWait::run(300);
        QCOMPARE(m_passes, 0);
        QVERIFY(source->calls().isEmpty());

        m_screens = {{"%1", "build ok\n"}, {"%2", "thinking\n" + awaitingMarker("Q-1") + "\n"}};
        store.setPaneIds({"%1", "%2"});
        QVERIFY(TestWait::until([&] { return !changes.isEmpty(); }, 5000));
        QVERIFY(waitPasses(1));
        QCOMPARE(m_waits.first(), 1.5);
        QCOMPARE(changes, (QList<QSet<QString>>{{"%2"}}));
        QCOMPARE(store.awaitingPaneIdList(), QStringList{"%2"});
        QCOMPARE(store.prompts().value("%2").id, QStringLiteral("q-1"));
        QCOMPARE(store.promptFor("%2").options().size(), 2);
        QVERIFY(!store.promptFor("%1").isValid());

        // Passes that change nothing publish without announcing a change;
        // one loop only, so each pass captures each pane once.
        const int published = publishes;
        source->clearCalls();
        QVERIFY(waitPasses(2));
        QVERIFY(publishes >= published + 2);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(source->calls().size() % 2, 0);

        // A failing capture keeps the pane as it was.
        m_screens.remove("%2");
        QVERIFY(waitPasses(2));
        QVERIFY(store.isAwaiting("%2"));

        // The resolved marker clears it.
        m_screens["%2"] = "thinking\n" + awaitingMarker("Q-1") + "\n<<<LANTERN-RESOLVED id=q-1>>>\n";
        QVERIFY(TestWait::until([&] { return changes.size() == 2; }, 5000));
        QCOMPARE(changes.last(), QSet<QString>());

        // stop() keeps what was published; start() runs a new loop.
        m_screens["%1"] = awaitingMarker("z");
        store.stop();
        const int after = m_passes;
        TestWait::run(50);
        QVERIFY(m_passes <= after + 1);
        QVERIFY(!store.isAwaiting("%1"));
        store.start();
        QVERIFY(TestWait::until([&] { return store.isAwaiting("%1"); }, 5000));
    }

    // Panes the roster reports quiet are captured once; output (a roster that
    // does not report a pane quiet) has it captured again.
    void quietPanesAreNotCapturedAgain()
    {
        auto source = screens();
        PaneAwaitingStore store(source);
        record(store);
        const auto captured = [&] {
            QStringList ids;
            for (const ScriptedPaneSource::Call &call : source->calls())
                ids << call.paneId;
            return ids;
        };
        m_screens = {{"%1", "build ok\n"}, {"%2", awaitingMarker("Q-2")}, {"%3", "remote\n"}};
        store.setPaneIds({"%1", "%2", "%3"}, {"%1", "%2"});
        store.start();
        QVERIFY(TestWait::until([&] { return store.isAwaiting("%2"); }, 5000));
        QVERIFY(waitPasses(3));
        // %3 has no activity reported: every pass asks for it.
        QCOMPARE(captured().count("%1"), 1);
        QCOMPARE(captured().count("%2"), 1);
        QVERIFY(captured().count("%3") >= 3);
        QVERIFY(store.isAwaiting("%2"));

        // %2 prints its answer: captured while it is not quiet, then once more.
        m_screens["%2"] = awaitingMarker("Q-2") + "\n<<<LANTERN-RESOLVED id=q-2>>>\n";
        store.setPaneIds({"%1", "%2", "%3"}, {"%1"});
        QVERIFY(TestWait::until([&] { return !store.isAwaiting("%2"); }, 5000));
        store.setPaneIds({"%1", "%2", "%3"}, {"%1", "%2", "%3"});
        QVERIFY(waitPasses(2));
        source->clearCalls();
        QVERIFY(waitPasses(3));
        QCOMPARE(captured(), QStringList());
    }

    // A loop over an empty roster sets off no timer; panes wake it at once,
    // and once the roster is empty again it sleeps again until stopped.
    void anEmptyRosterWakesNothing()
    {
        auto source = screens();
        PaneAwaitingStore store(source);
        store.start();
        TestWait::run(50);  // what earlier cases left under way ends
        QCOMPARE(mainThreadTimerEventsOver(2000), 0);

        m_screens = {{"%1", awaitingMarker("e")}};
        store.setPaneIds({"%1"});
        QVERIFY(TestWait::until([&] { return store.isAwaiting("%1"); }, 1000));
        store.setPaneIds({});
        // The pass under way ends with its wait; then nothing more.
        TestWait::run(int(store.pollInterval() * 1000) + 300);
        const qsizetype captures = source->calls().size();
        QCOMPARE(mainThreadTimerEventsOver(2000), 0);
        QCOMPARE(source->calls().size(), captures);

        store.stop();
        TestWait::run(50);
        QVERIFY(!store.isPolling());
        QCOMPARE(mainThreadTimerEventsOver(500), 0);
    }

    void rosterChanges()
    {
        PaneAwaitingStore store(screens());
        int publishes = 0;
        QList<QSet<QString>> changes;
        connect(&store, &PaneAwaitingStore::awaitingPaneIdsChanged, this, [&] { ++publishes; });
        connect(&store, &PaneAwaitingStore::awaitingSetChanged, this, [&](const QSet<QString> &ids) { changes << ids; });
        store.setPaneIds({"%1", "%2", "%3"});
        store.apply(PaneAwaitingStore::detect({{"%1", awaitingMarker("a")}, {"%2", QStringLiteral("idle")}, {"%3", std::nullopt}}));
        QCOMPARE(publishes, 1);
        QCOMPARE(changes.size(), 1);

        // Dropping a pane that does not await publishes nothing.
        store.setPaneIds({"%1"});
        QCOMPARE(publishes, 1);
        // Dropping the awaiting one publishes and announces it.
        store.setPaneIds({});
        QCOMPARE(publishes, 2);
        QCOMPARE(changes.last(), QSet<QString>());
        QVERIFY(store.prompts().isEmpty());
    }

    // Views read a prompt's question and options through the store.
    void promptsReadFromQml()
    {
        PaneAwaitingStore store(screens());
        store.setPaneIds({"%1"});
        store.apply(PaneAwaitingStore::detect({{"%1", awaitingMarker("a")}}));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import Vorlix.Panes
            QtObject {
                required property PaneAwaitingStore store
                readonly property var prompt: store.promptFor("%1")
                readonly property string summary: [prompt.isValid, prompt.question, prompt.options.length,
                    prompt.options[1].label, prompt.options[1].value, prompt.selectionStyle, prompt.hasChoices,
                    store.awaitingPaneIds.length, store.promptFor("%2").isValid].join("|")
            })", QUrl(QStringLiteral("qrc:/test.qml")));
        std::unique_ptr<QObject> object(component.createWithInitialProperties({{"store", QVariant::fromValue(&store)}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("summary").toString(), QStringLiteral("true|Deploy?|2|No|2|numbered|true|1|false"));
    }

    void passWaitGrowsWithTheRoster()
    {
        QCOMPARE(PaneAwaitingStore::passWait(1.5, 20), 2.5);
        QCOMPARE(PaneAwaitingStore::passWait(1.5, 8), 1.5);
        QCOMPARE(PaneAwaitingStore::passWait(1.5, 12), 1.5);
    }
};

VORLIX_TEST_MAIN_CORE(PaneAwaitingStoreTest)
#include "PaneAwaitingStoreTest.moc"
