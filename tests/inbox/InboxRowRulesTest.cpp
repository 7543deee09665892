// The rows' small rules: ages and sizes, agent colours from hexadecimal
// text, notification badges, the readable ink of a card colour, the marker
// under a reply with where it jumps, a thread's waiting count, and what the
// page shows for its session and open thread.

#include "InboxRecords.h"
#include "support/TestMain.h"

#include <Inbox/CardInk.h>
#include <Inbox/InboxDecisionCopy.h>
#include <Inbox/InboxStore.h>
#include <Inbox/InboxStyle.h>
#include <RelayClientCore/InboxAnswerMarker.h>

#include <QTest>

using nlohmann::json;

// Calls the Inbox's small functions directly with fixed values and compares what they return; no
// relay, page or store object is made. Most slots come in pairs: Qt Test runs the one ending in
// _data first, then its partner once for each row, and the partner fetches the columns by name, so
// names and types must agree in both. Where a function can return nothing, the table writes that
// as an empty text. Messages and threads start as JSON and go through InboxRecords, so a test can
// change one field before the record is read.
class InboxRowRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows sit on both sides of each change of unit, and the number is always cut, not
    // rounded: 3599 s is 59.98 minutes and reads 59m, 86399 s is 23.99 hours and reads 23h. Days
    // are the largest unit, so a year stays 365d.
    void ages_data()
    {
        QTest::addColumn<double>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("59.9 s") << 59.9 << "now";
        QTest::newRow("60 s") << 60.0 << "1m";
        QTest::newRow("3599 s") << 3599.0 << "59m";
        QTest::newRow("3600 s") << 3600.0 << "1h";
        QTest::newRow("a second short of a day") << 86399.0 << "23h";
        QTest::newRow("a day") << 86400.0 << "1d";
        QTest::newRow("a year") << 365 * 86400.0 << "365d";
        QTest::newRow("the future") << -100.0 << "now";
    }
    void ages()
    {
        QFETCH(double, secondsAgo);
        QFETCH(QString, text);
        // A fixed present keeps the result apart from the clock. age() takes two moments in
        // milliseconds, so the row for 60 s passes 1'699'999'940'000 as the first.
        const double nowMs = 1'700'000'000'000.0;
        QCOMPARE(InboxStyle::age(nowMs - secondsAgo * 1000.0, nowMs), text);
        // No time, no age.
        QCOMPARE(InboxStyle::age(0, nowMs), QString());
        // A negative moment counts as missing, like zero. That differs from the row with -100
        // seconds, which is a valid moment slightly after the present and reads "now".
        QCOMPARE(InboxStyle::age(-5, nowMs), QString());
    }

    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1 KB";
        // Kilobytes are rounded to a whole number, so 1.5 KB becomes 2 KB, while megabytes keep
        // one decimal.
        QTest::newRow("1536") << qint64(1536) << "2 KB";
        // The unit is chosen before rounding: 1048575 is one byte below a megabyte, so it stays in
        // KB, and 1023.999 then rounds up to 1024.
        QTest::newRow("just under a megabyte") << qint64(1048575) << "1024 KB";
        QTest::newRow("a megabyte") << qint64(1048576) << "1.0 MB";
        QTest::newRow("one and a half") << qint64(1572864) << "1.5 MB";
        QTest::newRow("negative") << qint64(-5) << "-5 B";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(InboxStyle::bytes(bytes), text);
    }

    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");  // "" : none
        QTest::newRow("plain") << "ff8800" << "#ff8800";
        QTest::newRow("hash") << "#FF8800" << "#ff8800";
        QTest::newRow("spaces") << "  #ff8800\t" << "#ff8800";
        QTest::newRow("three digits") << "#f80" << "#ff8800";
        // A sign takes one of the six places and the rest is read as a number: +fffff is 0x0fffff,
        // which gives #0fffff with a leading zero.
        QTest::newRow("plus and five digits") << "+fffff" << "#0fffff";
        QTest::newRow("minus and zeros") << "-00000" << "#000000";
        // The value is below zero here, so there is no colour, whereas minus zero in the row above
        // is still zero and gives black.
        QTest::newRow("minus and a one") << "-00001" << "";
        QTest::newRow("eight digits") << "#ff8800ff" << "";
        QTest::newRow("0x") << "0xff8800" << "";
        QTest::newRow("two hashes") << "##ff8800" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("a lone hash") << "#" << "";
        // Spaces and tabs around the text are dropped, as the row with spaces shows, but a line
        // break is not and makes the text invalid.
        QTest::newRow("a line break") << "ff8800\n" << "";
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(QString, colour);
        const auto read = InboxStyle::colorFromHex(text);
        // QCOMPARE leaves the function when it fails, so the colour below is read only where one
        // was expected. name() writes lower case, which is why the table does too.
        QCOMPARE(read.has_value(), !colour.isEmpty());
        if (read)
            QCOMPARE(read->name(), colour);
    }

    // Kinds match whatever their case, but the whole word counts: "approved" gets the bell, not
    // what "APPROVAL" gets.
    void badges()
    {
        QCOMPARE(InboxStyle::kindBadge(QStringLiteral("APPROVAL")).tone, Tone::Accent);
        QCOMPARE(InboxStyle::kindBadge(QStringLiteral("Task_Done")).tone, Tone::Running);
        QCOMPARE(InboxStyle::kindBadge(QStringLiteral("failed")).symbol, QStringLiteral("exclamationmark.octagon.fill"));
        QCOMPARE(InboxStyle::kindBadge(QStringLiteral("approved")).symbol, QStringLiteral("bell.fill"));
        QCOMPARE(InboxStyle::kindBadge(QStringLiteral("file_ready")).tone, Tone::Muted);
    }

    // Only exactly 1 takes the singular key; zero and a negative count take the plural.
    void decisionCountKeys()
    {
        QCOMPARE(InboxDecisionCopy::countKey(1), QStringLiteral("macos.inbox_view.decision_count.one"));
        for (const qint64 count : {0, 2, 25, -1})
            QCOMPARE(InboxDecisionCopy::countKey(count), QStringLiteral("macos.inbox_view.decision_count.other"));
    }

    void readableInk()
    {
        // The text colour is slightly see-through, yet the ink expected back is the same white at
        // full opacity.
        const QColor darkText = QColor::fromRgbF(1, 1, 1, 0.92f);
        const QColor warn(255, 225, 155);
        // Nothing reaches 5.5 against the dark card: the text colour itself.
        QCOMPARE(CardInk::readable(warn, darkText, true), QColor::fromRgbF(1, 1, 1, 1));
        // Light: the first mix dark enough, opaque.
        const QColor lightText(27, 36, 48);
        // The card colour is half transparent, and the ink must still come back with alpha 1.
        const QColor ink = CardInk::readable(QColor(153, 45, 53, 128), lightText, false);
        QCOMPARE(ink.alphaF(), 1.0f);
        // The bound is the contrast formula solved for the ink: white has luminance 1, so (1 +
        // 0.05) / (L + 0.05) >= 5.5 gives L <= 0.1409. The added 1e-6 allows for float rounding.
        QVERIFY(CardInk::luminance({ink.redF(), ink.greenF(), ink.blueF()}) <= 1.05 / 5.5 - 0.05 + 1e-6);
        // Its luminance is about 0.003, far below the bound, so the colour comes back unchanged.
        const QColor already(10, 10, 10);
        QCOMPARE(CardInk::readable(already, lightText, false).name(), already.name());
    }

    void markers_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("state");  // "": no answer
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("labelKey");  // "": no marker
        // An answer that is still pending has a state but no marker, so having an answer is not
        // enough.
        QTest::newRow("pending") << "out" << "pending" << false << "";
        QTest::newRow("working") << "out" << "working" << false << "macos.inbox_view.answer_working";
        QTest::newRow("waiting") << "out" << "waiting-on-you" << false << "macos.inbox_view.answer_waiting_on_you";
        QTest::newRow("not delivered") << "out" << "not-delivered" << false << "macos.inbox_view.answer_not_delivered";
        QTest::newRow("a failed reply shows its failure line instead") << "out" << "working" << true << "";
        QTest::newRow("incoming") << "in" << "answered" << false << "";
        QTest::newRow("no answer") << "out" << "" << false << "";
    }
    void markers()
    {
        QFETCH(QString, direction);
        QFETCH(QString, state);
        QFETCH(bool, failed);
        QFETCH(QString, labelKey);
        json m = InboxRecords::textMessage(3, "ok?", direction.toStdString());
        m["isFailed"] = failed;
        // For an empty state the key is left out altogether, so the row tests a message without an
        // answer and not one with an empty state.
        if (!state.isEmpty())
            m["answer"] = {{"state", state.toStdString()}};
        const auto marker = InboxAnswerMarker::marker(InboxRecords::message(m));
        QCOMPARE(marker.has_value(), !labelKey.isEmpty());
        if (marker)
            QCOMPARE(marker->labelKey, labelKey);
    }

    void jumpTargets()
    {
        json reply = InboxRecords::textMessage(10, "do it", "out");
        // The reply names two cards, and the target is the last of them found in the list passed
        // in: 9 when both are there, 5 when 9 is not, none when neither is.
        reply["answer"] = {{"state", "answered"}, {"cardIds", {5, 9}}};
        const InboxMessage replied = InboxRecords::message(reply);
        const InboxMessage five = InboxRecords::message(InboxRecords::textMessage(5, "a"));
        const InboxMessage nine = InboxRecords::message(InboxRecords::textMessage(9, "b"));
        QCOMPARE(InboxAnswerMarker::jumpTarget(replied, {five, nine, replied}), std::optional<double>(9));
        QCOMPARE(InboxAnswerMarker::jumpTarget(replied, {five, replied}), std::optional<double>(5));
        QCOMPARE(InboxAnswerMarker::jumpTarget(replied, {replied}), std::nullopt);
        // A report points the other way, at the single message its payload names under "re", and
        // again only if that message is in the list.
        json answer{{"id", 11}, {"kind", "report"}, {"payload", {{"re", 5}, {"summary", "done"}}}};
        const InboxMessage report = InboxRecords::message(answer);
        QCOMPARE(InboxAnswerMarker::jumpTarget(report, {five, report}), std::optional<double>(5));
        QCOMPARE(InboxAnswerMarker::jumpTarget(report, {report}), std::nullopt);
    }

    void waitingCounts()
    {
        json thread = InboxRecords::threadJson("a", "A", 1);
        thread["waitingCount"] = 3;
        QCOMPARE(InboxAnswerMarker::waitingCount(InboxRecords::thread(thread)), 3);
        thread["ended"] = true;
        QCOMPARE(InboxAnswerMarker::waitingCount(InboxRecords::thread(thread)), 0);
        // The thread is made open again so that the zero below comes from the negative count and
        // not from the ended flag.
        thread["ended"] = false;
        thread["waitingCount"] = -2;
        QCOMPARE(InboxAnswerMarker::waitingCount(InboxRecords::thread(thread)), 0);
    }

    void pageContent_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("approval");
        QTest::addColumn<bool>("threadOpen");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("storedToken");
        QTest::addColumn<InboxStore::Content>("content");
        QTest::addColumn<InboxStore::Panel>("panel");
        using C = InboxStore::Content;
        using P = InboxStore::Panel;
        // The rows fix the order of precedence: signed out wins over a waiting device, which wins
        // over an open thread, and the lists come last. For the panel, an expired session wins
        // over a stored token, and no token at all means pairing.
        QTest::newRow("signed out over an open thread, never paired")
            << false << true << true << false << false << C::SignedOut << P::Pair;
        QTest::newRow("signed out with a stored token") << false << false << false << false << true << C::SignedOut << P::SignIn;
        QTest::newRow("the session ended") << false << false << false << true << true << C::SignedOut << P::SessionExpired;
        QTest::newRow("the device waits, a thread open")
            << true << true << true << false << true << C::DeviceApproval << P::SignIn;
        QTest::newRow("a thread open") << true << false << true << false << true << C::Thread << P::SignIn;
        QTest::newRow("the lists") << true << false << false << false << true << C::Lists << P::SignIn;
    }
    void pageContent()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, approval);
        QFETCH(bool, threadOpen);
        QFETCH(bool, expired);
        QFETCH(bool, storedToken);
        QFETCH(InboxStore::Content, content);
        QFETCH(InboxStore::Panel, panel);
        // The two answers are worked out from separate inputs, so the table expects a panel even
        // in rows where the page shows a thread or the lists.
        QCOMPARE(InboxStore::contentFor(signedIn, approval, threadOpen), content);
        QCOMPARE(InboxStore::panelFor(expired, storedToken), panel);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it; without
// that its meta-object would be undefined when linking.
VORLIX_TEST_MAIN_GUI(InboxRowRulesTest)
#include "InboxRowRulesTest.moc"
