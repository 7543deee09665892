// Which report messages become cards, of which kind, and how a card cleans
// its payload up: progress titles and footnotes, issue states and facts,
// decision options and the sections that only repeat them, release facts.

#include "InboxRecords.h"
#include "support/TestMain.h"

#include <Inbox/ConversationCard.h>

#include <QTest>

using nlohmann::json;
using Type = ConversationCard::Type;

namespace {

// Builds a report with a fixed id and an empty body, so what a card shows can come only from the
// payload and the title. Without a title the key is left out altogether, not set to null.
InboxMessage report(const json &payload, const std::optional<std::string> &title = std::nullopt)
{
    json m{{"id", 1}, {"kind", "report"}, {"body", ""}, {"payload", payload}};
    if (title)
        m["title"] = *title;
    return InboxRecords::message(m);
}

// A brace list of pairs that start with a string becomes a JSON object, so the outer level is
// written as json::array to get a list holding one fact.
const json kFact = json::array({{{"label", "Owner"}, {"value", "ops"}}});
// The recommended option (B) and the chosen one (A) differ on purpose, so that a card mixing up
// the two marks is noticed. A has an empty reason and B has none at all.
const json kDecision{{"question", "Ship?"},
                     {"options", {{{"k", "A"}, {"label", "Yes"}, {"why", ""}}, {{"k", "B"}, {"label", "No"}}}},
                     {"recommended", "B"},
                     {"state", "decided"},
                     {"answer", {{"k", "A"}, {"atMs", 5.0}}}};

} // namespace

// Each case passes a JSON message through ConversationCard::from, which gives an empty optional
// when the message is no card, and then looks at the cleaned-up fields.
class ConversationCardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whichMessagesAreCards_data()
    {
        // Rows carry the message as dumped JSON text and the test parses it back, so the column
        // needs only a plain Qt type.
        QTest::addColumn<QByteArray>("messageJson");
        QTest::addColumn<int>("type");  // -1: no card
        const auto row = [](const char *name, const json &m, int type) {
            QTest::newRow(name) << QByteArray::fromStdString(m.dump()) << type;
        };
        // The payload is a complete decision, so only the message's kind can keep it from becoming
        // a card.
        const json plain{{"id", 1}, {"kind", "message"}, {"payload", {{"card", "decision"}, {"decision", kDecision}}}};
        row("a plain message with a decision payload", plain, -1);
        row("a report without payload", {{"id", 1}, {"kind", "report"}}, -1);
        row("decision card without decision", {{"id", 1}, {"kind", "report"}, {"payload", {{"card", "decision"}}}}, -1);
        row("summary only", {{"id", 1}, {"kind", "report"}, {"payload", {{"summary", "s"}}}}, -1);
        // The one fact makes the difference from the row above: a summary alone stays an ordinary
        // message, a summary with a fact is a card.
        row("one fact", {{"id", 1}, {"kind", "report"}, {"payload", {{"summary", "s"}, {"facts", kFact}}}}, int(Type::Report));
        // The named kind needs its own object. Without it the message falls back to a plain report
        // card, and only because there is a fact to show.
        row("release without release object", {{"id", 1}, {"kind", "report"}, {"payload", {{"card", "release"}, {"facts", kFact}}}},
            int(Type::Report));
        // Naming a card kind isn't enough either: an empty summary counts as none, and a title
        // alone carries no card.
        row("progress with only a title and an empty summary",
            {{"id", 1}, {"kind", "report"}, {"title", "Nightly"}, {"payload", {{"card", "progress"}, {"summary", ""}}}}, -1);
        // Also an empty summary and no facts, but here the release object supplies a title (the
        // version, 2.4.1), and that is enough.
        row("release kept for its title",
            {{"id", 1}, {"kind", "report"},
             {"payload", {{"card", "release"}, {"summary", ""},
                          {"release", {{"platform", "ios"}, {"version", "2.4.1"}, {"build", "512"}, {"state", "released"}}}}}},
            int(Type::Release));
    }
    void whichMessagesAreCards()
    {
        QFETCH(QByteArray, messageJson);
        QFETCH(int, type);
        const auto card = ConversationCard::from(InboxRecords::message(json::parse(messageJson.toStdString())));
        // Presence is compared first, and the type only when there is a card, since reading an
        // empty optional is undefined.
        QCOMPARE(card.has_value(), type >= 0);
        if (card)
            QCOMPARE(int(card->kind.type), type);
    }

    void progressDropsItsPrefixAndFootnote()
    {
        // The title loses the kind and the middle dot in front of it, leaving "Nightly build". The
        // footnote holds nothing but the kind's name and is dropped whole.
        const auto card = ConversationCard::from(
            report({{"card", "progress"}, {"summary", "half"}, {"footnote", "progress"}}, "PROGRESS \u00B7 Nightly build"));
        QVERIFY(card);
        QCOMPARE(card->title, QStringLiteral("Nightly build"));
        QVERIFY(!card->footnote);
    }

    void issues_data()
    {
        QTest::addColumn<QString>("dedupKey");
        QTest::addColumn<QString>("heading");  // "-": none
        QTest::addColumn<int>("type");         // -1: no card
        QTest::addColumn<bool>("confirmed");
        // The dedup key alone makes these messages issues, as the payload names no card kind:
        // "issue:" in front makes the card, ":confirmed" at the end sets the flag.
        QTest::newRow("confirmed issue") << "issue:db-lock:confirmed" << "-" << int(Type::Issue) << true;
        QTest::newRow("unconfirmed issue") << "issue:db-lock" << "-" << int(Type::Issue) << false;
        // The same title and section without the issue prefix give no card, so a section by itself
        // isn't enough.
        QTest::newRow("not an issue key") << "task:db-lock" << "-" << -1 << false;
        QTest::newRow("a headed first section becomes a fact") << "issue:db-lock" << "Since" << int(Type::Issue) << false;
    }
    void issues()
    {
        QFETCH(QString, dedupKey);
        QFETCH(QString, heading);
        QFETCH(int, type);
        QFETCH(bool, confirmed);
        // The state stands in front of both the section and the title. The card keeps it once, in
        // issueState, and the title goes without it.
        json section{{"content", "Investigating \u00B7 since 09:00"}};
        if (heading != QLatin1String("-"))
            section["heading"] = heading.toStdString();
        const auto card = ConversationCard::from(
            report({{"dedupKey", dedupKey.toStdString()}, {"sections", json::array({section})}},
                   "Investigating \u00B7 DB lock on deploy"));
        QCOMPARE(card.has_value(), type >= 0);
        if (!card)
            return;
        QCOMPARE(card->kind.issueState, QStringLiteral("Investigating"));
        QCOMPARE(card->kind.confirmed, confirmed);
        QCOMPARE(card->title, QStringLiteral("DB lock on deploy"));
        if (heading == QLatin1String("-")) {
            QCOMPARE(card->sections.size(), 1);
            QVERIFY(card->facts.isEmpty());
        } else {
            // With a heading the section moves and isn't copied: "Since" becomes the label, and
            // "Investigating · since 09:00" loses its state and becomes the value "since 09:00".
            QVERIFY(card->sections.isEmpty());
            QCOMPARE(card->facts.size(), 1);
            QCOMPARE(card->facts.constFirst().label, QStringLiteral("Since"));
            QCOMPARE(card->facts.constFirst().value, QStringLiteral("since 09:00"));
        }
    }

    void decisionsMarkTheirOptionsAndHideRepeats()
    {
        // Three parts repeat the decision and go: the summary equals the question, the footnote
        // gives the state and the chosen letter, and the section "A) Keep the cache" starts with
        // an option's letter. That heading shares no words with option A's label "Yes", so the
        // letter is what matches. "Notes" belongs to no option and stays.
        const auto card = ConversationCard::from(
            report({{"card", "decision"},
                    {"decision", kDecision},
                    {"summary", "Ship?"},
                    {"footnote", "Decided \u00B7 A"},
                    {"sections", {{{"heading", "A) Keep the cache"}, {"content", "x"}}, {{"heading", "Notes"}, {"content", "y"}}}}}));
        QVERIFY(card);
        QCOMPARE(card->kind.decision, ConversationCard::DecisionState::Decided);
        QCOMPARE(card->kind.decidedKey, std::optional<QString>(QStringLiteral("A")));
        // The message has no title of its own, so the question takes its place.
        QCOMPARE(card->title, QStringLiteral("Ship?"));
        QVERIFY(!card->summary);
        QVERIFY(!card->footnote);
        QCOMPARE(card->sections.size(), 1);
        QCOMPARE(card->sections.constFirst().heading, std::optional<QString>(QStringLiteral("Notes")));
        QCOMPARE(card->options.size(), 2);
        // A's empty reason reads as no reason, so a view needn't check for empty text as well.
        QVERIFY(card->options.at(0).isChosen && !card->options.at(0).isRecommended && !card->options.at(0).why);
        QVERIFY(!card->options.at(1).isChosen && card->options.at(1).isRecommended);
        QCOMPARE(card->decisionAnsweredAtMs, std::optional<double>(5.0));
    }

    void footnotesOfDecisions_data()
    {
        QTest::addColumn<QString>("footnote");
        QTest::addColumn<bool>("kept");
        QTest::newRow("reply with the letter") << "reply with the letter" << false;
        // The match minds the case: the same words with a capital R are kept as the sender's own
        // text.
        QTest::newRow("capital R stays") << "Reply with the letter" << true;
        // Dropped although the test's decision is open, so the footnote's wording is what counts
        // and not the card's state.
        QTest::newRow("withdrawn") << "Withdrawn \u00B7 no longer needed" << false;
    }
    void footnotesOfDecisions()
    {
        QFETCH(QString, footnote);
        QFETCH(bool, kept);
        // Works on a copy, since kDecision is shared. State and answer change together, because an
        // open decision has no answer.
        json decision = kDecision;
        decision["state"] = "open";
        decision.erase("answer");
        const auto card = ConversationCard::from(
            report({{"card", "decision"}, {"decision", decision}, {"footnote", footnote.toStdString()}}));
        QVERIFY(card);
        QCOMPARE(card->footnote.has_value(), kept);
    }

    void releasesDropWhatTheyRepeat()
    {
        // Of five facts one is left. Platform matches despite its capitals, Build equals the
        // release's build, "State: Rolled Back" says what the release's state says, and Empty has
        // no value. The lower-case label "state" isn't taken for the known one, so that fact
        // stays. The summary "2.4.1 (512)" is just version and build, which the title and its
        // detail already show.
        const auto card = ConversationCard::from(report(
            {{"card", "release"},
             {"summary", "2.4.1 (512)"},
             {"footnote", "rolled-back"},
             {"release", {{"platform", "macos"}, {"version", "2.4.1"}, {"build", "512"}, {"state", "rolled-back"}}},
             {"facts",
              {{{"label", "Platform"}, {"value", "MACOS"}},
               {{"label", "Build"}, {"value", "512"}},
               {{"label", "state"}, {"value", "rolled-back"}},
               {{"label", "State"}, {"value", "Rolled Back"}},
               {{"label", "Empty"}, {"value", ""}}}},
             {"artifacts", {{{"label", ""}, {"ref", ""}}, {{"label", "notes"}, {"ref", "v2.4.1"}}}}}));
        QVERIFY(card);
        // The wire's "macos" comes out in its display spelling.
        QCOMPARE(card->kind.platform, QStringLiteral("macOS"));
        QCOMPARE(card->kind.releaseState, ConversationCard::ReleaseState::RolledBack);
        QCOMPARE(card->title, QStringLiteral("2.4.1"));
        QCOMPARE(card->titleDetail, QStringLiteral("512"));
        QVERIFY(!card->summary);
        QVERIFY(!card->footnote);
        QCOMPARE(card->facts.size(), 1);
        QCOMPARE(card->facts.constFirst().value, QStringLiteral("rolled-back"));
        // The artifact with neither label nor reference is dropped.
        QCOMPARE(card->artifacts.size(), 1);
    }
};

VORLIX_TEST_MAIN_CORE(ConversationCardTest)
#include "ConversationCardTest.moc"
