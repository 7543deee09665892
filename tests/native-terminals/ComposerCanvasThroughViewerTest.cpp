// The composer and the transcript canvas joined to a terminal viewer model,
// against the reference daemon over real tmux: a message typed in the
// composer runs in the pane through the model, the pane's output reaches the
// canvas, and the canvas's pin and paused count reach the model (and back,
// through jump to live).

#include "support/ViewerDaemonWorld.h"

#include <NativeTerminals/TerminalComposer.h>
#include <NativeTerminals/TranscriptCanvas.h>
#include <NativeTerminals/ViewerCanvasLink.h>
#include <NativeTerminals/ViewerComposerTarget.h>

#include "support/AsyncWait.h"
#include "support/TestMain.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickTextDocument>
#include <QTest>

class ComposerCanvasThroughViewerTest : public QObject {
    Q_OBJECT

private:
    ViewerDaemonWorld m_peers;

private slots:
    void init()
    {
        const QString failure = m_peers.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    void cleanup() { m_peers.stop(); }

    void typedMessageRunsInThePaneAndItsOutputReachesTheCanvas()
    {
        const QString pane = ViewerModelWorld::plainPane(QStringLiteral("wired"));
        QVERIFY(!pane.isEmpty());
        auto model = m_peers.world->makeModel();

        // The canvas on a real text view, joined before it gets its document:
        // attaching asks the model for the whole transcript.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nTextEdit { readOnly: true; textFormat: TextEdit.PlainText }", QUrl());
        std::unique_ptr<QObject> textEdit(component.create());
        QVERIFY(textEdit);
        TranscriptCanvas canvas;
        ViewerCanvasLink link(model.get(), &canvas);
        ViewerComposerTarget target(model.get());
        TerminalComposer composer;
        composer.setTarget(&target);

        model->select(pane, false);
        model->start();
        QTRY_VERIFY_WITH_TIMEOUT(target.canSend(), 15000);
        QCOMPARE(target.selectedPaneId(), pane);
        QVERIFY(!target.selectedPaneLabel().isEmpty());
        canvas.setDocument(textEdit->property("textDocument").value<QQuickTextDocument *>());

        // Only the shell's output holds the product, not the typed line.
        composer.setDraft(QStringLiteral("echo wired-$((6*7))"));
        QVERIFY(composer.canSubmit());
        composer.submit();
        QTRY_VERIFY_WITH_TIMEOUT(canvas.rawLines().contains(QStringLiteral("wired-42")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(canvas.document()->textDocument()->toPlainText().contains(QStringLiteral("wired-42")),
                                 5000);
        QTRY_VERIFY_WITH_TIMEOUT(composer.draft().isEmpty(), 5000);
        QCOMPARE(target.sentHistory(pane), QStringList{QStringLiteral("echo wired-$((6*7))")});
        QVERIFY(!target.hasPendingMessage());
        QVERIFY(target.composerError().isEmpty());

        // Reading older output pauses the canvas and the model with it; new
        // output is counted, not shown; jump to live catches up.
        canvas.viewportChanged(10000, 0, 100);
        QVERIFY(!canvas.pinnedToBottom());
        QVERIFY(!model->transcript()->isPinnedToBottom());
        QVERIFY(!target.isPinnedToBottom());
        composer.setDraft(QStringLiteral("echo held-$((5*5))"));
        composer.submit();
        QTRY_VERIFY_WITH_TIMEOUT(model->transcript()->pausedNewLineCount() > 0, 15000);
        QCOMPARE(target.pausedNewLineCount(), canvas.pausedNewLineCount());
        QVERIFY(!canvas.rawLines().contains(QStringLiteral("held-25")));
        target.jumpToLive();
        QVERIFY(canvas.pinnedToBottom());
        QVERIFY(model->transcript()->isPinnedToBottom());
        QCOMPARE(model->transcript()->pausedNewLineCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(canvas.rawLines().contains(QStringLiteral("held-25")), 15000);

        // A keyed Ctrl+C through the model reaches the shell too.
        AsyncWait::wait(target.sendNavKey(QStringLiteral("C-c")));
        QVERIFY(target.composerError().isEmpty());
        model->stop();
    }
};

VORLIX_TEST_MAIN_GUI(ComposerCanvasThroughViewerTest)
#include "ComposerCanvasThroughViewerTest.moc"
