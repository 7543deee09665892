/*
 * Pins the text of device rows by feeding tables of inputs to the helpers and comparing complete
 * strings, so a changed separator or word fails a test. Qt Test runs a slot ending in _data first,
 * then the slot of the same name once for each row, reading the columns back through QFETCH by
 * name and type. Sentinels such as "-" and -1 stand for absent values, and the test bodies
 * translate them. Relative times use a given now and locale, so results depend on neither the
 * clock nor the desktop's language.
 */
#include "support/TestMain.h"

#include <Devices/DeviceRowText.h>
#include <Foundation/RelativeTimeText.h>

#include <limits>

// The lines of a waiting request and an approved device: the location line,
// how often a device asked (range-checked), the outcome line, the approved
// line and relative times; and what a failed section shows.
class DeviceRowTextTest : public QObject {
    Q_OBJECT

    static DeviceApprovalPendingRequest request(const QString &ip, const QString &location)
    {
        // Fields not set here keep their defaults; the location rows vary only the address and the
        // location.
        DeviceApprovalPendingRequest r;
        r.requestId = QStringLiteral("r1");
        r.ip = ip;
        r.ipLocation = location;
        return r;
    }

private Q_SLOTS:
    void locationLine_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected");
        // An empty location drops the separator along with it.
        QTest::newRow("address alone") << "203.0.113.7" << "" << "203.0.113.7";
        QTest::newRow("location first") << "203.0.113.7" << "Lisbon, PT" << "Lisbon, PT \u00B7 203.0.113.7";
        // Only an empty location is left out. A single blank is kept, so it and the separator's
        // own blank give two before the dot.
        QTest::newRow("blank location counts") << "1.2.3.4" << " " << "  \u00B7 1.2.3.4";
        // Neither value is escaped or stripped, so a view has to show the line as plain text to
        // match what is expected here.
        QTest::newRow("markup stays text") << "<i>ip</i>" << "<b>x</b>" << "<b>x</b> \u00B7 <i>ip</i>";
    }
    void locationLine()
    {
        QFETCH(QString, ip);
        QFETCH(QString, location);
        QFETCH(QString, expected);
        QCOMPARE(DeviceRowText::locationLine(request(ip, location)), expected);
    }

    void askedCount_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("expected");  // -1: no line
        // A first request is not worth a line: 1, 0 and -7 all expect no count, and counting
        // starts at 2.
        QTest::newRow("once") << qint64(1) << -1;
        QTest::newRow("never") << qint64(0) << -1;
        QTest::newRow("negative") << qint64(-7) << -1;
        QTest::newRow("twice") << qint64(2) << 2;
        // 2^40 is clamped to 2,147,483,647. A plain narrowing to 32 bits would leave 0, because
        // the low 32 bits are all zero.
        QTest::newRow("beyond 32 bits") << (qint64(1) << 40) << std::numeric_limits<int>::max();
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << std::numeric_limits<int>::max();
    }
    void askedCount()
    {
        QFETCH(qint64, count);
        QFETCH(int, expected);
        const std::optional<int> got = DeviceRowText::askedCount(count);
        QCOMPARE(got, expected < 0 ? std::nullopt : std::optional<int>(expected));
        // The line must be empty exactly when there is no count, which keeps the two helpers in
        // step.
        QCOMPARE(DeviceRowText::askedLine(count).isEmpty(), expected < 0);
        // The wording is checked for 2 only; for the clamped counts it is enough that a line
        // exists.
        if (expected == 2)
            QCOMPARE(DeviceRowText::askedLine(count), QStringLiteral("Asked 2 times"));
    }

    void decisionOutcome()
    {
        using Kind = DeviceApprovalActionResult::Kind;
        QVERIFY(DeviceRowText::decisionOutcome(Kind::Succeeded).isNone());
        const ActionOutcome handled = DeviceRowText::decisionOutcome(Kind::AlreadyHandled);
        // A request handled elsewhere is a third state: it has text to show but does not count as
        // a failure.
        QVERIFY(!handled.isNone() && !handled.isFailed());
        QCOMPARE(handled.text(), QStringLiteral("Already handled \u2014 on this computer or another approver."));
        // The notice's key is resolved to its sentence, which then follows the fixed "Couldn't
        // complete that: " prefix.
        const ActionOutcome failed = DeviceRowText::decisionOutcome(
            Kind::Failed, RelayFailure::notice(QStringLiteral("macos.device_approval_view.no_daemon_token")));
        QVERIFY(failed.isFailed());
        QCOMPARE(failed.text(), QStringLiteral("Couldn't complete that: This computer has no local daemon token."));
    }

    void platformName_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("ios") << "ios" << "iPhone/iPad" << "iphone";
        QTest::newRow("a computer") << "macos" << "Computer" << "desktopcomputer";
        QTest::newRow("web") << "web" << "Web browser" << "globe";
        // An empty platform has a name of its own but shares its symbol with unrecognised ones.
        QTest::newRow("empty") << "" << "Unknown device" << "questionmark.circle";
        QTest::newRow("other, capitalised") << "smart tv" << "Smart Tv" << "questionmark.circle";
        // "IOS" does not match "ios", so it is treated as an unrecognised name: first letter
        // raised, the rest lowered.
        QTest::newRow("case matters") << "IOS" << "Ios" << "questionmark.circle";
    }
    void platformName()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QFETCH(QString, symbol);
        QCOMPARE(DeviceRowText::platformName(DevicePlatform{raw}), expected);
        QCOMPARE(DevicePlatform{raw}.sfSymbolName(), symbol);
    }

    void approvedLine_data()
    {
        QTest::addColumn<QString>("scope");      // "-": none
        QTest::addColumn<qint64>("approvedAgo"); // ms before now; -1: none
        QTest::addColumn<qint64>("seenAgo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("platform only") << "-" << qint64(-1) << qint64(-1) << "iPhone/iPad";
        // With everything set, the order is platform, scope, approval, last activity. Absent parts
        // vanish together with their separator, as the neighbouring rows show.
        QTest::newRow("global, approved, active")
            << "global" << qint64(3 * 86400000LL) << qint64(2 * 3600000LL)
            << "iPhone/iPad \u00B7 GLOBAL approval \u00B7 approved 3 days ago \u00B7 last active 2 hours ago";
        // "Global" is not "global", so no scope part appears. 90,000 ms is a minute and a half and
        // reads as 1 minute, since units are cut, not rounded.
        QTest::newRow("scope is case-sensitive") << "Global" << qint64(-1) << qint64(90000) << "iPhone/iPad \u00B7 last active 1 minute ago";
    }
    void approvedLine()
    {
        QFETCH(QString, scope);
        QFETCH(qint64, approvedAgo);
        QFETCH(qint64, seenAgo);
        QFETCH(QString, expected);
        const qint64 now = 1'700'000'000'000LL;
        UserDevice d;
        d.platform = DevicePlatform::ios();
        if (scope != QLatin1String("-"))
            d.approvalScope = scope;
        // An age of 0 would still count as present; only negative ages leave the field unset.
        if (approvedAgo >= 0)
            d.approvedAtMs = now - approvedAgo;
        if (seenAgo >= 0)
            d.lastSeenAtMs = now - seenAgo;
        QCOMPARE(DeviceRowText::approvedLine(d, now, QLocale(QLocale::English, QLocale::UnitedStates)), expected);
    }

    void relativeTime_data()
    {
        QTest::addColumn<qint64>("offsetMs");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // A difference of zero is worded as past, not as future.
        QTest::newRow("now") << qint64(0) << "en_US" << "0 seconds ago";
        QTest::newRow("seconds") << qint64(-42000) << "en_US" << "42 seconds ago";
        // 359,000 ms is 5 minutes 59 seconds; the started sixth minute is not counted.
        QTest::newRow("minutes, whole") << qint64(-(5 * 60000 + 59000)) << "en_US" << "5 minutes ago";
        QTest::newRow("future") << qint64(2 * 3600000LL + 1) << "en_US" << "in 2 hours";
        // 15 days hold two whole weeks, with one day dropped.
        QTest::newRow("weeks") << qint64(-15LL * 86400000LL) << "en_US" << "2 weeks ago";
        QTest::newRow("years") << qint64(-800LL * 86400000LL) << "en_US" << "2 years ago";
        QTest::newRow("the desktop's locale") << qint64(-3LL * 86400000LL) << "de_DE" << "vor 3 Tagen";
    }
    void relativeTime()
    {
        QFETCH(qint64, offsetMs);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        const qint64 now = 1'700'000'000'000LL;
        QCOMPARE(RelativeTimeText::format(now + offsetMs, now, QLocale(locale)), expected);
    }

    // Times from the relay at the ends of the 64-bit range still read.
    void extremeTimes()
    {
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        // The distance here is 2^63 ms, one more than the largest qint64, so simply negating the
        // difference would overflow.
        QVERIFY(RelativeTimeText::format(std::numeric_limits<qint64>::min(), 0, english).endsWith(QLatin1String("years ago")));
        // The distance is 2^64 - 1 ms, which no qint64 holds; a signed subtraction would overflow
        // and could turn the future into the past.
        QVERIFY(RelativeTimeText::format(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(), english)
                    .startsWith(QLatin1String("in ")));
    }

    // A failed section's symbol by the rule that explained it. (Its
    // wording and button are the kit's failure presentation's.)
    void failureIcon_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("icon");
        QTest::newRow("unknown daemon token") << "unknown_daemon_token" << "desktopcomputer.trianglebadge.exclamationmark";
        QTest::newRow("daemon token required") << "daemon_token_required" << "desktopcomputer.trianglebadge.exclamationmark";
        QTest::newRow("another rule") << "device_not_approved" << "person.crop.circle.badge.exclamationmark";
        // An empty code means no rule explained the failure, and the connection symbol is used.
        QTest::newRow("no rule") << "" << "wifi.exclamationmark";
    }
    void failureIcon()
    {
        QFETCH(QString, code);
        QFETCH(QString, icon);
        QCOMPARE(DeviceRowText::failureIcon(code), icon);
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after it;
// otherwise the meta-object is missing at link time.
VORLIX_TEST_MAIN_CORE(DeviceRowTextTest)
#include "DeviceRowTextTest.moc"
