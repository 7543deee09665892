// The takeover chrome's rules without a view: the faces, the handlers and
// the Take over countdown.
#include "support/TestMain.h"

#include <LiveTerminalCore/MacTakeoverChromeModel.h>
#include <LiveTerminalCore/TakeOverCountdown.h>
#include <LiveTerminal/MacRealTerminalSurfaceStore.h>

#include <QTest>

namespace {

using Elsewhere = TerminalEndReason::DisplacedElsewhere;
using ChromeFace = MacTakeoverChromeModel::Face;

// Sets the four fields directly, without going through the handlers, so a row can start from any
// state and name the exact state expected after it.
MacTakeoverChromeModel chromeModel(std::optional<Elsewhere> displaced, bool dismissed, bool pending, bool toast)
{
    MacTakeoverChromeModel m;
    m.displaced = displaced;
    m.dialogDismissed = dismissed;
    m.pending = pending;
    m.showToast = toast;
    return m;
}

} // namespace

// Lets QTest keep the model in a data column. The macro specialises a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(MacTakeoverChromeModel)

class TakeoverChromeRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the model before, the confirmed mode, the expected return value and the model
    // after. The "toast" column is what `confirmAuthority` returns, which is separate from
    // `showToast` in the model.
    void authority_data()
    {
        QTest::addColumn<MacTakeoverChromeModel>("before");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("toast");
        QTest::addColumn<MacTakeoverChromeModel>("after");
        // Displaced with the dialog dismissed is the state that shows the lock bar.
        const auto displacedLockBar = chromeModel(Elsewhere::otherDevice, true, false, false);
        QTest::newRow("displaced, takeover") << displacedLockBar << "takeover" << true
                                             << chromeModel(std::nullopt, false, false, true);
        QTest::newRow("pending, owned") << chromeModel(std::nullopt, true, true, false) << "owned" << true
                                        << chromeModel(std::nullopt, false, false, true);
        QTest::newRow("ordinary attach") << MacTakeoverChromeModel{} << "owned" << false << MacTakeoverChromeModel{};
        // The model does not change here, yet the call returns true, so the return value must not
        // be read as "something changed".
        QTest::newRow("toast up gets another hide") << chromeModel(std::nullopt, false, false, true) << "takeover" << true
                                                    << chromeModel(std::nullopt, false, false, true);
        QTest::newRow("other modes ignored") << displacedLockBar << "observer" << false << displacedLockBar;
    }

    void authority()
    {
        QFETCH(MacTakeoverChromeModel, before);
        QFETCH(QString, mode);
        QFETCH(bool, toast);
        QFETCH(MacTakeoverChromeModel, after);
        MacTakeoverChromeModel m = before;
        // Both results count: the return value, and the whole model compared field for field, so a
        // leftover pending or dismissed flag fails the row.
        QCOMPARE(m.confirmAuthority(mode), toast);
        QVERIFY(m == after);
    }

    // Walks one model through a full round: displaced, dialog dismissed, takeover requested,
    // displaced again, confirmed, toast hidden. Each step starts from the state the last one left,
    // so the order matters.
    void facesFollowTheHandlers()
    {
        MacTakeoverChromeModel m;
        QCOMPARE(m.face(), ChromeFace::Nothing);
        m.displace(Elsewhere::openedThere);
        QCOMPARE(m.face(), ChromeFace::Dialog);
        m.keepWatching();
        QCOMPARE(m.face(), ChromeFace::LockBar);
        m.requestTakeover();
        QVERIFY(m.pending);
        // A new displacement brings the dialog back and drops the pending request; a toast still up stays.
        m.showToast = true;
        // The second displacement has a different reason, so `openedThere()` must turn false: the
        // new reason replaces the old one.
        m.displace(Elsewhere::otherDevice);
        QCOMPARE(m.face(), ChromeFace::Dialog);
        QVERIFY(!m.pending && m.showToast && !m.openedThere());
        m.confirmAuthority(QStringLiteral("takeover"));
        QCOMPARE(m.face(), ChromeFace::Toast);
        m.hideToast();
        QCOMPARE(m.face(), ChromeFace::Nothing);
    }

    void countdown_data()
    {
        QTest::addColumn<qint64>("leftMs");  // -1000000: no cooldown
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no cooldown") << qint64(-1000000) << 0 << true;
        QTest::newRow("just displaced") << qint64(5000) << 5 << false;
        // Seconds are rounded up, so 4200 ms shows 5 and a single millisecond still shows 1. The
        // button therefore never shows 0 while disabled; it is enabled when exactly 0 ms are left.
        QTest::newRow("4.2 s left shows 5") << qint64(4200) << 5 << false;
        QTest::newRow("1 ms left") << qint64(1) << 1 << false;
        QTest::newRow("at the end") << qint64(0) << 0 << true;
        QTest::newRow("past") << qint64(-300) << 0 << true;
    }

    void countdown()
    {
        QFETCH(qint64, leftMs);
        QFETCH(int, seconds);
        QFETCH(bool, enabled);
        // A fixed time keeps the rows exact; with the real clock, "1 ms left" could have passed
        // before the check.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
        // The marker value becomes "no cooldown at all", while -300 stays a real end time in the
        // past. Both must give 0 seconds and an enabled button.
        const std::optional<QDateTime> until =
            leftMs == -1000000 ? std::nullopt : std::optional<QDateTime>(now.addMSecs(leftMs));
        QCOMPARE(TakeOverCountdown::at(until, now), (TakeOverCountdown{seconds, enabled}));
    }

    // Sizes have a lower bound that depends on the flag: 9 when fixed, 13 when not. So 8 becomes 9
    // and 12 becomes 13, while 15 passes unchanged either way. NaN falls back to the bound.
    void fontSizeOfTheWebView_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<double>("expected");
        QTest::newRow("fixed 8") << 8.0 << true << 9.0;
        QTest::newRow("free 12") << 12.0 << false << 13.0;
        QTest::newRow("fixed 15") << 15.0 << true << 15.0;
        QTest::newRow("free 15") << 15.0 << false << 15.0;
        QTest::newRow("not a number") << std::nan("") << true << 9.0;
    }

    void fontSizeOfTheWebView()
    {
        QFETCH(double, size);
        QFETCH(bool, fixed);
        QFETCH(double, expected);
        QCOMPARE(MacRealTerminalSurfaceStore::effectiveFontSize(size, fixed), expected);
    }
};

VORLIX_TEST_MAIN_CORE(TakeoverChromeRulesTest)
#include "TakeoverChromeRulesTest.moc"
