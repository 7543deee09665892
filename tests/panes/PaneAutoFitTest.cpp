// The automatic fit's engage-and-hold rule, stepped by itself once started:
// it engages when its conditions have held for 1 s, and again no sooner than
// 5 s after the previous engagement, with no other call; the step at that
// moment reads the switch afresh. A started fit that waits for nothing (its
// conditions unmet, or engaged and holding) sets off no timer at all.

#include "support/MainThreadTimers.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <Panes/PaneAutoFit.h>

#include <QElapsedTimer>
#include <QTest>

namespace {

// What the fit reads at each step.
struct FitInputs {
    bool enabled = true;
    std::optional<QString> pane = QStringLiteral("%1");
};

std::unique_ptr<PaneAutoFit> makeFit(FitInputs &inputs)
{
    // No daemon: chat mode is off, so the fit never asks for a width anyway.
    auto client = std::make_shared<ControlPlaneClient>(TempHome::current()->path(QStringLiteral("no-daemon.sock")),
                                                       std::nullopt, ControlPlaneClient::kStandardRequestTimeout);
    auto fit = std::make_unique<PaneAutoFit>(PaneAutoFit::Inputs{
        client,
        [&inputs] { return inputs.enabled; },
        [&inputs] { return inputs.pane; },
        [] { return false; },
    });
    fit->setChatModeActive(false);
    return fit;
}

} // namespace

class PaneAutoFitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aFitThatWaitsForNothingSetsOffNoTimer_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("foreground");
        QTest::addColumn<bool>("surface");
        QTest::addColumn<bool>("hasPane");
        QTest::addColumn<bool>("engages");
        QTest::newRow("window behind") << true << false << true << true << false;
        QTest::newRow("another surface") << true << true << false << true << false;
        QTest::newRow("no pane") << true << true << true << false << false;
        QTest::newRow("switch off") << false << true << true << true << false;
        QTest::newRow("engaged and holding") << true << true << true << true << true;
    }
    void aFitThatWaitsForNothingSetsOffNoTimer()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, foreground);
        QFETCH(bool, surface);
        QFETCH(bool, hasPane);
        QFETCH(bool, engages);
        FitInputs inputs;
        inputs.enabled = enabled;
        if (!hasPane)
            inputs.pane.reset();
        const std::unique_ptr<PaneAutoFit> fit = makeFit(inputs);
        fit->setWindowForeground(foreground);
        fit->setSurfaceActive(surface);
        fit->startTicking();
        if (engages)
            QTRY_VERIFY_WITH_TIMEOUT(fit->engaged(), 3000);
        QCOMPARE(mainThreadTimerEventsOver(1300), 0);
        QCOMPARE(fit->engaged(), engages);
    }

    void engagesByTimeAloneAndKeepsItsSpacing()
    {
        FitInputs inputs;
        const std::unique_ptr<PaneAutoFit> fit = makeFit(inputs);
        fit->setWindowForeground(true);
        QElapsedTimer clock;
        clock.start();
        fit->setSurfaceActive(true);
        fit->startTicking();
        QVERIFY(!fit->engaged());
        QTRY_VERIFY_WITH_TIMEOUT(fit->engaged(), 3000);
        const qint64 firstEngaged = clock.elapsed();
        QVERIFY2(firstEngaged >= 950, qPrintable(QString::number(firstEngaged)));

        // Leaving the surface lets go at once; back on it, the fit engages by
        // itself, 5 s after the previous engagement.
        fit->setSurfaceActive(false);
        QVERIFY(!fit->engaged());
        fit->setSurfaceActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(fit->engaged(), 8000);
        const qint64 spacing = clock.elapsed() - firstEngaged;
        QVERIFY2(spacing >= 4950, qPrintable(QString::number(spacing)));

        // The switch turned off while the rule waits: the step at the due
        // moment reads it and does not engage.
        fit->setSurfaceActive(false);
        fit->setSurfaceActive(true);
        inputs.enabled = false;
        QTest::qWait(5500);
        QVERIFY(!fit->engaged());

        // A stopped fit steps no more.
        inputs.enabled = true;
        fit->recompute();
        fit->stopTicking();
        QTest::qWait(1300);
        QVERIFY(!fit->engaged());
    }
};

VORLIX_TEST_MAIN_CORE(PaneAutoFitTest)
#include "PaneAutoFitTest.moc"
