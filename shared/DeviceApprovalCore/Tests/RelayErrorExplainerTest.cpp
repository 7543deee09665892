/*
 * Checks how relay error texts are matched to explanations, how placeholders are filled, and a few
 * facts about the rule table. The explain rows cover letter case, rule order and the registered or
 * unregistered wording, and each hit is followed through to its English sentence. The fill rows
 * work on templates of their own, independent of the table. Counts and order are pinned, so adding
 * a rule or a message means updating tableFacts() too.
 */
#include "support/TestMain.h"

#include <DeviceApprovalCore/RelayErrorExplainer.h>

class RelayErrorExplainerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void explain_data();
    void explain();
    void fill_data();
    void fill();
    void tableFacts();
};

// Each row holds the error text, the registration flag and the expected code, key and action; a
// row with an empty code expects no match.
void RelayErrorExplainerTest::explain_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("code");  // empty: no explanation
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("action");
    // The same text is tried with both flags: only the wording and the offered step change, while
    // the code stays the same.
    QTest::newRow("not approved, registered") << "HTTP 403: device_not_approved" << true << "device_not_approved"
                                              << "relay_error.device_not_approved.registered" << "openDevices";
    QTest::newRow("not approved, unregistered") << "HTTP 403: device_not_approved" << false << "device_not_approved"
                                                << "relay_error.device_not_approved.unregistered" << "finishMacSetup";
    QTest::newRow("session expired, capitals") << "Session EXPIRED" << true << "session_expired"
                                               << "relay_error.session_expired" << "signIn";
    // A rule's code need not be what it searches for: this one looks for the words with a space,
    // so its own code, with an underscore, is not recognised. The daemon token rows show the same.
    QTest::newRow("session_expired underscore") << "session_expired" << true << "" << "" << "";
    QTest::newRow("daemon token, spaces") << "unknown daemon token" << false << "unknown_daemon_token"
                                          << "relay_error.unknown_daemon_token" << "registerThisMac";
    QTest::newRow("daemon token, underscores") << "unknown_daemon_token" << true << "" << "" << "";
    // Several codes may share one message: this one, session_expired and not_authenticated all ask
    // the user to sign in again.
    QTest::newRow("unauthorized") << "Unauthorized" << true << "unauthorized" << "relay_error.session_expired"
                                  << "signIn";
    // Both needles occur here. The order of the table decides, not the position in the text, where
    // "unauthorized" comes first.
    QTest::newRow("earlier row wins") << "unauthorized: device_not_approved" << true << "device_not_approved"
                                      << "relay_error.device_not_approved.registered" << "openDevices";
    QTest::newRow("rate limited") << "rate_limited; retry after 4 seconds" << true << "rate_limited"
                                  << "relay_error.rate_limited" << "tryAgain";
    QTest::newRow("not authenticated") << "Not Authenticated" << false << "not_authenticated"
                                       << "relay_error.session_expired" << "signIn";
    QTest::newRow("daemon not running") << "daemon_token_required" << true << "daemon_token_required"
                                        << "relay_error.daemon_not_running" << "finishMacSetup";
    QTest::newRow("empty") << "" << true << "" << "" << "";
    QTest::newRow("unrelated") << "boom" << true << "" << "" << "";
}

void RelayErrorExplainerTest::explain()
{
    QFETCH(QString, text);
    QFETCH(bool, registered);
    QFETCH(QString, code);
    QFETCH(QString, key);
    QFETCH(QString, action);
    const auto explanation = RelayErrorExplainer::explain(text, registered);
    // Compared before the early return, so a match that should not exist fails the test instead of
    // being skipped.
    QCOMPARE(explanation.has_value(), !code.isEmpty());
    if (!explanation)
        return;
    QCOMPARE(explanation->code, code);
    QCOMPARE(explanation->messageKey, key);
    QCOMPARE(relayErrorActionRawValue(explanation->action), action);
    // With no arguments to insert, the sentence must equal the table's own text for that key.
    QVERIFY(explanation->arguments.isEmpty());
    QCOMPARE(explanation->englishSentence(), RelayErrorExplainer::allMessages().value(key));
}

void RelayErrorExplainerTest::fill_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no percent") << "Plain." << QStringList{"x"} << "Plain.";
    // Without arguments both placeholder forms stay visible instead of turning into empty text.
    QTest::newRow("no arguments") << "100%@ %1$@" << QStringList{} << "100%@ %1$@";
    QTest::newRow("positional") << "%2$@ then %1$@" << QStringList{"x", "y"} << "y then x";
    QTest::newRow("sequential") << "%@ and %@" << QStringList{"a", "b"} << "a and b";
    // The first "%@" uses up the only argument, so the second one and position 3 have nothing left
    // and stay as written.
    QTest::newRow("past the end") << "%@ %@ %3$@" << QStringList{"a"} << "a %@ %3$@";
    QTest::newRow("percent sign") << "%@ is 100%%" << QStringList{"x"} << "x is 100%";
    // The printf forms use up no argument, so "%@" still receives the first one, "z".
    QTest::newRow("printf specifiers untouched") << "%s %d %n %@" << QStringList{"z"} << "%s %d %n z";
    // An argument that itself looks like a placeholder comes out unchanged.
    QTest::newRow("argument with percent") << "%@" << QStringList{"%1$@"} << "%1$@";
}

void RelayErrorExplainerTest::fill()
{
    QFETCH(QString, templ);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QCOMPARE(RelayErrorExplainer::fill(templ, args), expected);
}

void RelayErrorExplainerTest::tableFacts()
{
    const auto messages = RelayErrorExplainer::allMessages();
    // Fewer messages than the 11 rules below, which is possible because rules may share a key.
    QCOMPARE(messages.size(), 10);
    QVERIFY(messages.contains(QStringLiteral("relay_error.device_not_approved.unregistered")));
    QCOMPARE(messages.value(QStringLiteral("relay_error.session_expired")),
             QStringLiteral("Your sign-in has expired. Sign in again."));
    QCOMPARE(RelayErrorExplainer::rules().size(), 11);
    // The error text is lower-cased before the search, so a needle with a capital letter could not
    // match.
    for (const auto &rule : RelayErrorExplainer::rules())
        QCOMPARE(rule.needle, rule.needle.toLower());
    QCOMPARE(relayErrorActionFromRawValue(QStringLiteral("openDevices")), std::optional(RelayErrorAction::OpenDevices));
    // Raw values are case-sensitive: "openDevices" is known, "OpenDevices" is not.
    QVERIFY(!relayErrorActionFromRawValue(QStringLiteral("OpenDevices")));
    QCOMPARE(allRelayErrorActions().first(), RelayErrorAction::FinishMacSetup);
    QCOMPARE(allRelayErrorActions().size(), 5);
}

VORLIX_TEST_MAIN_CORE(RelayErrorExplainerTest)
#include "RelayErrorExplainerTest.moc"
