// The selected pane's transcript as a viewer shows it, over a content store
// given its captures directly: each change reaches the canvas and is the last
// update; the store's phase and health are published with it; a canvas that
// asks again gets the whole transcript; switching panes tells the canvas and
// forgets the last update; the canvas's own facts change only when they do.

#include "support/ScriptedPaneSource.h"
#include "support/TestMain.h"

#include <Panes/CanvasCommandBus.h>
#include <Panes/PaneTranscript.h>

#include <QTest>

class PaneTranscriptTest : public QObject {
    Q_OBJECT

private slots:
    void changesReachTheCanvas()
    {
        PaneContentStore content(std::make_shared<ScriptedPaneSource>(), 500);
        CanvasCommandBus canvas;
        PaneTranscript transcript(content, canvas);
        QList<LineDiffer::Change> drawn;
        connect(&canvas, &CanvasCommandBus::changeApplied, this, [&](const LineDiffer::Change &c) { drawn << c; });
        int phases = 0;
        connect(&transcript, &PaneTranscript::terminalLoadStateChanged, this, [&] { ++phases; });
        int health = 0;
        connect(&transcript, &PaneTranscript::terminalFeedHealthChanged, this, [&] { ++health; });
        QVERIFY(!transcript.lastUpdateTime());
        QCOMPARE(transcript.terminalLoadState().kind(), LoadState::Kind::Loading);

        content.ingest(QStringLiteral("one\ntwo"));
        QCOMPARE(drawn.size(), 1);
        QCOMPARE(drawn.first().lines, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QVERIFY(transcript.lastUpdateTime());
        QCOMPARE(transcript.terminalLoadState().kind(), LoadState::Kind::Loaded);
        QCOMPARE(transcript.terminalFeedHealth(), PaneContentStore::CaptureHealth::Live);
        QCOMPARE(phases, 1);
        QCOMPARE(health, 1);

        // The same capture changes nothing, not even the time of the last update.
        const QDateTime last = *transcript.lastUpdateTime();
        content.ingest(QStringLiteral("one\ntwo"));
        QCOMPARE(drawn.size(), 1);
        QCOMPARE(*transcript.lastUpdateTime(), last);

        canvas.requestResync();
        QCOMPARE(drawn.size(), 2);
        QCOMPARE(drawn.last().kind, LineDiffer::Change::Kind::Replace);
        QCOMPARE(drawn.last().lines, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    }

    void switchingPanes()
    {
        PaneContentStore content(std::make_shared<ScriptedPaneSource>(), 500);
        CanvasCommandBus canvas;
        PaneTranscript transcript(content, canvas);
        QList<CanvasCommandBus::Action> actions;
        connect(&canvas, &CanvasCommandBus::actionPerformed, this,
                [&](CanvasCommandBus::Action action) { actions << action; });
        content.ingest(QStringLiteral("old pane"));
        QVERIFY(transcript.lastUpdateTime());

        transcript.switchTo(QStringLiteral("%2"));
        content.stop();
        QCOMPARE(actions, QList<CanvasCommandBus::Action>{CanvasCommandBus::Action::PaneSwitched});
        QCOMPARE(content.selectedPaneId(), std::optional(QStringLiteral("%2")));
        QVERIFY(!transcript.lastUpdateTime());
    }

    void canvasFacts()
    {
        PaneContentStore content(std::make_shared<ScriptedPaneSource>(), 500);
        CanvasCommandBus canvas;
        PaneTranscript transcript(content, canvas);
        int pins = 0;
        int counts = 0;
        connect(&transcript, &PaneTranscript::isPinnedToBottomChanged, this, [&] { ++pins; });
        connect(&transcript, &PaneTranscript::pausedNewLineCountChanged, this, [&] { ++counts; });
        QVERIFY(transcript.isPinnedToBottom());
        transcript.setPinnedToBottom(true);
        transcript.setPausedNewLineCount(0);
        QCOMPARE(pins + counts, 0);
        transcript.setPinnedToBottom(false);
        transcript.setPausedNewLineCount(3);
        transcript.setPausedNewLineCount(3);
        QCOMPARE(pins, 1);
        QCOMPARE(counts, 1);
        QVERIFY(!transcript.isPinnedToBottom());
        QCOMPARE(transcript.pausedNewLineCount(), 3);
    }
};

VORLIX_TEST_MAIN_CORE(PaneTranscriptTest)
#include "PaneTranscriptTest.moc"
