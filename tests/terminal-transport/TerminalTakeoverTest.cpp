// How a terminal view follows its pane's control between devices, on a
// clock the test moves: a displacement holds a read-only mirror through the
// cooldown, Take over is refused until it ends, a reclaim gives control back
// and ignores the end of the attachment it replaces, and the takeover chrome
// hears of displacements and confirmed modes through its bridge.
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <LiveTerminal/MacTakeoverControlBridge.h>
#include <LiveTerminal/TerminalTakeover.h>
#include <LiveTerminalCore/TerminalProtocol.h>

#include <QSignalSpy>
#include <QTest>

class TerminalTakeoverTest : public QObject {
    Q_OBJECT

    QDateTime m_now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

    std::unique_ptr<TerminalTakeover> takeover(bool expandWidth = true)
    {
        return std::make_unique<TerminalTakeover>(expandWidth, [this] { return m_now; });
    }

private Q_SLOTS:
    void displacementHoldsTheMirrorThroughTheCooldown_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("elsewhere");
        QTest::newRow("opened there") << QString(TerminalProtocol::displacedByOpenReason)
                                      << int(TerminalEndReason::DisplacedElsewhere::openedThere);
        QTest::newRow("another device") << QString(TerminalProtocol::displacedByOtherDeviceReason)
                                        << int(TerminalEndReason::DisplacedElsewhere::otherDevice);
        QTest::newRow("input idle") << QString(TerminalProtocol::displacedInputIdleReason)
                                    << int(TerminalEndReason::DisplacedElsewhere::otherDevice);
    }

    void displacementHoldsTheMirrorThroughTheCooldown()
    {
        QFETCH(QString, reason);
        QFETCH(int, elsewhere);
        auto t = takeover();
        MacTakeoverControlBridge bridge;
        t->linkBridge(&bridge);
        QSignalSpy displaced(&bridge, &MacTakeoverControlBridge::displaced);
        QSignalSpy changed(t.get(), &TerminalTakeover::changed);
        const QDateTime t0 = m_now;

        // Re-attached at once, as a mirror, not widened.
        QVERIFY(t->attachEnded(reason));
        QVERIFY(t->holdsMirror());
        QVERIFY(!t->expandWidth());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(t->cooldown().activeUntil, std::optional(t0.addMSecs(TerminalTakeover::cooldownMs)));
        QVERIFY(!t->takeDeliberateReclaim());
        // The chrome hears of it after the work at hand.
        QCOMPARE(displaced.size(), 0);
        QVERIFY(displaced.wait(1000));
        QCOMPARE(int(displaced.first().at(0).value<TerminalEndReason::DisplacedElsewhere>()), elsewhere);
        QCOMPARE(displaced.first().at(1).toDateTime(), t0.addMSecs(5000));
        // The view asking for width gets none while it mirrors.
        QVERIFY(!t->setExpandIntent(true));
        QVERIFY(!t->expandWidth());

        // Take over is refused until the cooldown ends.
        m_now = t0.addMSecs(4999);
        QVERIFY(!t->requestNow());
        QVERIFY(t->holdsMirror());
        m_now = t0.addMSecs(5000);
        QVERIFY(t->requestNow());
        QVERIFY(!t->holdsMirror());
        QVERIFY(t->expandWidth());
        QVERIFY(t->takeDeliberateReclaim());
        QVERIFY(!t->takeDeliberateReclaim());
    }

    // A reclaim replaces the mirror's attachment: that attachment's end
    // (reported as a displacement) is not one for three seconds.
    void reclaimIgnoresTheEndOfTheAttachmentItReplaces()
    {
        auto t = takeover();
        const QString displacedByOpen = TerminalProtocol::displacedByOpenReason;
        QVERIFY(t->attachEnded(displacedByOpen));
        const QDateTime typed = m_now.addMSecs(1000);
        m_now = typed;
        t->reclaim();  // a key typed into the mirror: the cooldown does not hold it back
        QVERIFY(!t->holdsMirror());
        QVERIFY(!t->cooldown().activeUntil);
        QVERIFY(t->takeDeliberateReclaim());

        m_now = typed.addMSecs(TerminalTakeover::reclaimInFlightMs - 1);
        QVERIFY(!t->attachEnded(displacedByOpen));
        QVERIFY(!t->holdsMirror());
        m_now = typed.addMSecs(TerminalTakeover::reclaimInFlightMs);
        QVERIFY(t->attachEnded(displacedByOpen));
        QVERIFY(t->holdsMirror());

        // Any other end is none of the takeover's business.
        QVERIFY(!t->attachEnded(QStringLiteral("session ended")));
        QVERIFY(t->holdsMirror());
    }

    void chromeHearsConfirmedModes_data()
    {
        QTest::addColumn<QString>("end");   // how the last attach ended ("" for none)
        QTest::addColumn<QString>("mode");  // the mode the peer then confirmed
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("takeover") << "" << "takeover" << QStringList{"takeover"};
        QTest::newRow("owned") << "" << "owned" << QStringList{"owned"};
        QTest::newRow("mirror") << "" << "mirror" << QStringList{};
        QTest::newRow("while a displaced mirror") << QString(TerminalProtocol::displacedByOtherDeviceReason) << "takeover"
                                                  << QStringList{};
        QTest::newRow("the pane free again") << QString(TerminalProtocol::takeoverAvailableReason) << "owned"
                                             << QStringList{"takeover", "owned"};
    }

    void chromeHearsConfirmedModes()
    {
        QFETCH(QString, end);
        QFETCH(QString, mode);
        QFETCH(QStringList, heard);
        auto t = takeover();
        MacTakeoverControlBridge bridge;
        t->linkBridge(&bridge);
        t->linkBridge(nullptr);
        QStringList modes;
        connect(&bridge, &MacTakeoverControlBridge::authoritativeMode, this, [&](const QString &m) { modes << m; });
        if (!end.isEmpty())
            QVERIFY(t->attachEnded(end));
        t->confirmMode(mode);
        TestWait::run(50);
        QCOMPARE(modes, heard);

        // The chrome's Take over reaches the view.
        QSignalSpy requested(t.get(), &TerminalTakeover::requested);
        bridge.requestTakeover();
        QCOMPARE(requested.size(), 1);
    }
};

VORLIX_TEST_MAIN_CORE(TerminalTakeoverTest)
#include "TerminalTakeoverTest.moc"
