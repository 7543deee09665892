// The decision card's small rules: reading deadlines (date-only days stay
// open to their end, zoned and wall-clock times, older written forms,
// across the Berlin change to summer time), the keys that name cards, and
// when a card can be answered and which server line it shows.

#include "support/TestMain.h"

#include <Inbox/DecisionBlockRules.h>
#include <Inbox/DecisionDeadline.h>
#include <Inbox/InboxDecisionRef.h>
#include <Inbox/OpenInboxDecision.h>

#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

namespace {

// A fixed zone makes dates and wall-clock times come out the same on every machine. In March 2025
// it is one hour ahead of UTC until the 30th, then two.
const QTimeZone berlin("Europe/Berlin");

// The expected times are written in UTC, so each row shows the zone's shift in plain sight.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

// Fills the card directly instead of reading a message, so a case depends only on the deadline and
// the state it passes.
ConversationCard decisionCard(std::optional<QString> deadline, ConversationCard::DecisionState state =
                                                                   ConversationCard::DecisionState::Open)
{
    ConversationCard card;
    card.kind.type = ConversationCard::Type::Decision;
    card.kind.decision = state;
    card.title = QStringLiteral("Ship it?");
    card.decisionDeadline = std::move(deadline);
    return card;
}

} // namespace

// The rules take the current time, and where a deadline matters the zone too, as arguments, so the
// cases below can set both and never wait.
class InboxDecisionModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deadlines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("due");  // invalid: no deadline
        // The day ends at midnight in Berlin: 15 March 00:00 at +01:00 is 14 March 23:00 in UTC.
        QTest::newRow("a date stays open to the end of its day")
            << "2025-03-14" << utc("2025-03-14T23:00:00Z");
        QTest::newRow("the day before summer time") << "2025-03-29" << utc("2025-03-29T23:00:00Z");
        // This day begins at +01:00 and ends at +02:00, so its end, 31 March 00:00, is 22:00 in
        // UTC. Adding 24 hours to its start would give 23:00, an hour too late.
        QTest::newRow("the 23-hour day of summer time") << "2025-03-30" << utc("2025-03-30T22:00:00Z");
        QTest::newRow("spaces and tabs around a date") << "  \t2025-03-14\t  " << utc("2025-03-14T23:00:00Z");
        QTest::newRow("zulu") << "2025-03-14T09:30:00Z" << utc("2025-03-14T09:30:00Z");
        QTest::newRow("an offset") << "2025-03-14T10:30:00+01:00" << utc("2025-03-14T09:30:00Z");
        QTest::newRow("fractional seconds") << "2025-03-14T09:30:00.250Z" << utc("2025-03-14T09:30:00.250Z");
        QTest::newRow("minutes with an offset") << "2025-03-14T09:30Z" << utc("2025-03-14T09:30:00Z");
        // Without a zone the time is read in the zone passed in: 09:30 in Berlin is 08:30 in UTC.
        QTest::newRow("wall clock with a space") << "2025-03-14 09:30" << utc("2025-03-14T08:30:00Z");
        QTest::newRow("wall clock with milliseconds") << "2025-03-14T09:30:15.500" << utc("2025-03-14T08:30:15.500Z");
        QTest::newRow("slashes") << "2025/03/14 09:30" << utc("2025-03-14T08:30:00Z");
        QTest::newRow("abbreviated month") << "Mar 14, 2025 09:30" << utc("2025-03-14T08:30:00Z");
        // Unlike the date in digits, a day with a written month counts from its first moment: 14
        // March 00:00 at +01:00 is 13 March 23:00 in UTC, a full day earlier than "2025-03-14"
        // gives.
        QTest::newRow("a named day starts it") << "March 14, 2025" << utc("2025-03-13T23:00:00Z");
        QTest::newRow("free text") << "next Friday" << QDateTime();
        QTest::newRow("blank") << " \t " << QDateTime();
        // Only spaces and tabs are taken off. QString::trimmed would remove the line break too and
        // turn this into a valid date.
        QTest::newRow("a line break is not trimmed") << "2025-03-14\n" << QDateTime();
        QTest::newRow("no such day") << "2025-02-30" << QDateTime();
    }
    void deadlines()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, due);
        // Blank text counts as no deadline and logs nothing, while other unreadable text logs one
        // critical line. It has to be announced before parse runs, and the test fails if it
        // doesn't come.
        if (!due.isValid() && !text.trimmed().isEmpty())
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Ignoring unparseable decision deadline: ")));
        const auto parsed = DecisionDeadline::parse(text, berlin);
        if (!due.isValid()) {
            QVERIFY(!parsed);
            return;
        }
        QVERIFY(parsed);
        QCOMPARE(parsed->toUTC(), due);
    }

    // True only for text that is there and can't be read. A missing deadline, a blank one and a
    // valid one all give false, so a card warns only when something was really written.
    void onlyAReadableTextIsAMissingDeadline()
    {
        QVERIFY(!DecisionDeadline::isUnparseable(std::nullopt));
        QVERIFY(!DecisionDeadline::isUnparseable(QStringLiteral("   ")));
        QVERIFY(!DecisionDeadline::isUnparseable(QStringLiteral("2025-03-14")));
        // The logged text has lost its outer spaces.
        QTest::ignoreMessage(QtCriticalMsg, "Ignoring unparseable decision deadline: next Monday");
        QVERIFY(DecisionDeadline::isUnparseable(QStringLiteral("  next Monday ")));
    }

    // A card is read again on every redraw: its unreadable deadline is
    // logged once, not once per redraw.
    void anUnreadableDeadlineIsLoggedOnce()
    {
        // Static because the handler must be a lambda without captures to serve as a function
        // pointer; it is set back to zero below in case the test runs again in the same process.
        static int logged = 0;
        logged = 0;
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (text == QLatin1String("Ignoring unparseable decision deadline: every other Tuesday"))
                ++logged;
        });
        // No other case here uses this phrase, so it can't have been logged before the count
        // begins.
        const ConversationCard card = decisionCard(QStringLiteral("every other Tuesday"));
        const QDateTime now = utc("2025-03-14T10:00:00Z");
        for (int redraw = 0; redraw < 45; ++redraw) {
            // Both calls read the deadline, so 45 rounds make 90 reads for the single line counted
            // at the end. The card also stays answerable all the while.
            QVERIFY(DecisionBlockRules::canAnswer(card, true, std::nullopt, now, berlin));
            QCOMPARE(DecisionBlockRules::serverLine(card, std::nullopt, now, berlin).line,
                     DecisionBlockRules::ServerLine::DueUnreadable);
        }
        qInstallMessageHandler(previous);
        QCOMPARE(logged, 1);
    }

    void cardKeys()
    {
        QCOMPARE((InboxDecisionRef{"a", 12}), (InboxDecisionRef{"a", 12.0}));
        // 0.0 and -0.0 compare equal although their bits differ. Equal keys must hash alike, or a
        // lookup in a hash could miss a card that is there.
        QCOMPARE(qHash(InboxDecisionRef{"a", 0.0}), qHash(InboxDecisionRef{"a", -0.0}));
        QVERIFY(!(InboxDecisionRef{"a", 12} == InboxDecisionRef{"b", 12}));
        OpenInboxDecision decision;
        decision.slug = QStringLiteral("ops");
        decision.message.id = 7;
        // The number is written without a decimal part, "ops:7".
        QCOMPARE(decision.id(), QStringLiteral("ops:7"));
    }

    void answering_data()
    {
        QTest::addColumn<QString>("deadline");
        QTest::addColumn<int>("failure");  // -1: none
        QTest::addColumn<bool>("canAnswer");
        QTest::addColumn<int>("line");
        const int none = -1;
        const int expired = int(DecisionAnswerFailure::Kind::Expired);
        const int offline = int(DecisionAnswerFailure::Kind::Offline);
        using Line = DecisionBlockRules::ServerLine;
        QTest::newRow("no deadline") << "" << none << true << int(Line::None);
        QTest::newRow("due later") << "2025-03-14T12:00:00Z" << none << true << int(Line::Due);
        // The test's clock stands at exactly 10:00, so the deadline itself already counts as past.
        QTest::newRow("due now is past") << "2025-03-14T10:00:00Z" << none << false << int(Line::Expired);
        // The recorded failure already tells the user that it expired, so the server line stays
        // empty; the card is still closed.
        QTest::newRow("expired failure says it once") << "2025-03-14T10:00:00Z" << expired << false << int(Line::None);
        // A lost connection says nothing about the card, so the user may try again.
        QTest::newRow("another failure stays answerable") << "" << offline << true << int(Line::None);
        QTest::newRow("unreadable deadline does not block") << "soon" << none << true << int(Line::DueUnreadable);
    }
    void answering()
    {
        QFETCH(QString, deadline);
        QFETCH(int, failure);
        QFETCH(bool, canAnswer);
        QFETCH(int, line);
        const QDateTime now = utc("2025-03-14T10:00:00Z");
        // An empty column stands for no deadline at all, not for a deadline with empty text.
        const ConversationCard card = decisionCard(deadline.isEmpty() ? std::nullopt : std::optional(deadline));
        const auto kind = failure < 0 ? std::nullopt : std::optional(DecisionAnswerFailure::Kind(failure));
        // One line is expected although both calls below read the deadline, as the text is logged
        // only the first time.
        if (deadline == QLatin1String("soon"))
            QTest::ignoreMessage(QtCriticalMsg, "Ignoring unparseable decision deadline: soon");
        QCOMPARE(DecisionBlockRules::canAnswer(card, true, kind, now, berlin), canAnswer);
        QCOMPARE(int(DecisionBlockRules::serverLine(card, kind, now, berlin).line), line);
    }

    void answeredAndWithdrawnCardsSayWhatHappened()
    {
        ConversationCard card = decisionCard(std::nullopt, ConversationCard::DecisionState::Decided);
        card.decisionAnsweredAtMs = 1000;
        // The line depends on what is known about the answer: only a time gives AnsweredAt, a time
        // with a device adds the device's name.
        QCOMPARE(DecisionBlockRules::serverLine(card, std::nullopt, QDateTime::currentDateTimeUtc()).line,
                 DecisionBlockRules::ServerLine::AnsweredAt);
        card.decisionAnsweredDevice = QStringLiteral("iPhone");
        const auto line = DecisionBlockRules::serverLine(card, std::nullopt, QDateTime::currentDateTimeUtc());
        QCOMPARE(line.line, DecisionBlockRules::ServerLine::AnsweredAtDevice);
        QCOMPARE(line.text, QStringLiteral("iPhone"));
        // This computer's own answer is named as this computer, whatever the wire calls it.
        card.decisionAnsweredDevice = QStringLiteral("Mac");
        // The whole result is compared: the time 1000 is kept and the text is empty, so the name
        // "Mac" isn't passed on to the view.
        QCOMPARE(DecisionBlockRules::serverLine(card, std::nullopt, QDateTime::currentDateTimeUtc()),
                 (DecisionBlockRules::Server{DecisionBlockRules::ServerLine::AnsweredHere, 1000, {}}));
        // A decided card takes no further answer, though there is neither a deadline nor a failure
        // to stop it.
        QVERIFY(!DecisionBlockRules::canAnswer(card, true, std::nullopt, QDateTime::currentDateTimeUtc()));
        ConversationCard withdrawn = decisionCard(std::nullopt, ConversationCard::DecisionState::Withdrawn);
        withdrawn.decisionWithdrawnWhy = QStringLiteral("obsolete");
        QCOMPARE(DecisionBlockRules::serverLine(withdrawn, std::nullopt, QDateTime::currentDateTimeUtc()).line,
                 DecisionBlockRules::ServerLine::WithdrawnWhy);
    }
};

VORLIX_TEST_MAIN_CORE(InboxDecisionModelTest)
#include "InboxDecisionModelTest.moc"
