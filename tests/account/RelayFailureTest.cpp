// A failed call read once from what it threw, worded when shown: a refusal by
// the relay error rules (a 401 whose words name no rule as an expired session,
// a 403 without words as a device the account does not approve), else in the relay's
// words or its status; no reply in the app's words for the network's code; a
// reply that does not read and a daemon failure in their own words; what was tried around it; the wording follows
// the app's language.

#include "AccountTestSupport.h"
#include "support/TestMain.h"

#include <Foundation/RelayFailure.h>
#include <ControlPlaneCore/DaemonUnavailable.h>
#include <Foundation/LanguageManager.h>
#include <RelayClientCore/RelayDecodingError.h>
#include <RelayClientCore/RelayError.h>
#include <RelayClientCore/RelayTransportError.h>

#include <QTest>

#include <stdexcept>

// QtTest stores column values as QVariant, which needs the type declared. With exception_ptr as
// the column type, one table can hold errors of unrelated classes.
Q_DECLARE_METATYPE(std::exception_ptr)

using Kind = RelayFailure::Kind;

class RelayFailureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each data row as well as each test. The expected texts are English literals, and
    // the relay error rules take the registration state into account, so both are fixed here
    // before a failure is read.
    void init()
    {
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        AccountTestSupport::writeDotEnv("DAEMON_TOKEN=x\n");
    }
    // A failed QCOMPARE leaves the test function at once and skips the reset at its end. Restoring
    // the language here keeps German from leaking into later tests.
    void cleanup() { LanguageManager::shared().setLanguage(QStringLiteral("en")); }

    void readOnceWordedWhenShown_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        const QString expired = QStringLiteral("Your sign-in has expired. Sign in again.");
        // No rule matches "nope", so the status alone decides: the 401 gets the expired sign-in
        // sentence and its code, and the relay's word is not shown.
        QTest::newRow("401 in any words") << std::make_exception_ptr(RelayError(401, QStringLiteral("nope")))
                                          << int(Kind::Refused) << expired << "session_expired";
        // A daemon's token the relay does not know is no expired sign-in.
        QTest::newRow("401 naming its rule")
            << std::make_exception_ptr(RelayError(401, QStringLiteral("unknown daemon token"))) << int(Kind::Refused)
            << RelayFailure::refusal(QStringLiteral("unknown daemon token")).text() << "unknown_daemon_token";
        // A 403 without words (a refused terminal attach): a device the account does not approve.
        QTest::newRow("403 without words") << std::make_exception_ptr(RelayError(403, QString())) << int(Kind::Refused)
                                           << "This computer is not approved for your account yet. It approves itself "
                                              "once its Vorlix daemon is connected. Open Devices to check it."
                                           << "device_not_approved";
        // Unlike the 403 above, this one has words. They are shown unchanged and no code is set,
        // so the unapproved-device sentence is not forced onto an unrelated refusal.
        QTest::newRow("403 in words no rule names")
            << std::make_exception_ptr(RelayError(403, QStringLiteral("not the owner"))) << int(Kind::Refused)
            << "not the owner" << "";
        // The rule is found by the message "rate_limited". The reason "burst" does not appear in
        // the text; theRefusalKeepsItsFacts checks that it is kept.
        QTest::newRow("429 with a reason")
            << std::make_exception_ptr(RelayError(429, QStringLiteral("rate_limited"), QStringLiteral("burst")))
            << int(Kind::Refused) << "Too many attempts in a short time. Wait a minute, then try again."
            << "rate_limited";
        QTest::newRow("500 in the relay's words")
            << std::make_exception_ptr(RelayError(500, QStringLiteral("relay overloaded"))) << int(Kind::Refused)
            << "relay overloaded" << "";
        // Compare the row above: "relay overloaded" reads as a sentence and is shown alone, while
        // "not_found" is a bare code, so it is wrapped in a sentence that also gives the 404.
        QTest::newRow("a bare code no rule explains")
            << std::make_exception_ptr(RelayError(404, QStringLiteral("not_found"))) << int(Kind::Refused)
            << QStringLiteral("The relay refused the request (HTTP 404, \u201Cnot_found\u201D).") << "";
        // A message of one space counts as no words. With no rule for a 502 either, the status is
        // what is left to show.
        QTest::newRow("refusal without words") << std::make_exception_ptr(RelayError(502, QStringLiteral(" ")))
                                               << int(Kind::Refused) << "HTTP 502" << "";
        // No reply: the app's words for the network layer's code, never its English text.
        QTest::newRow("no reply: no such host")
            << std::make_exception_ptr(RelayTransportError(QNetworkReply::HostNotFoundError, QStringLiteral("Host relay.vorlix.com not found")))
            << int(Kind::NoReply) << "The server's address could not be found. Check the network connection." << "";
        // A cancelled request is expected to read as a timeout, so the user is told that the
        // server was too slow and not that something was cancelled.
        QTest::newRow("no reply: timed out")
            << std::make_exception_ptr(RelayTransportError(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled")))
            << int(Kind::NoReply) << "The server did not answer in time." << "";
        // ProtocolFailure has no sentence of its own and gets the general one. The network layer's
        // English text is not used even then.
        QTest::newRow("no reply: a code without words of its own")
            << std::make_exception_ptr(RelayTransportError(QNetworkReply::ProtocolFailure, QStringLiteral("Protocol failure")))
            << int(Kind::NoReply) << "The server could not be reached." << "";
        QTest::newRow("unreadable reply") << std::make_exception_ptr(RelayDecodingError(QStringLiteral("bad key")))
                                          << int(Kind::Unreadable) << "bad key" << "";
        QTest::newRow("daemon") << std::make_exception_ptr(DaemonUnavailable(QStringLiteral("not running")))
                                << int(Kind::Daemon) << "not running" << "";
        // An exception of a type outside the relay and daemon errors keeps its what() text, here
        // "odd", under Kind::Other.
        QTest::newRow("anything else") << std::make_exception_ptr(std::runtime_error("odd")) << int(Kind::Other)
                                       << "odd" << "";
        // std::rethrow_exception must not be given a null pointer, so from() has to cope with this
        // value before it looks for a type. The result is an ordinary failure with the general
        // sentence.
        QTest::newRow("nothing thrown") << std::exception_ptr() << int(Kind::Other) << "The request failed." << "";
    }
    void readOnceWordedWhenShown()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, code);
        // The exception is read once here. Kind, text and code are then asked of the resulting
        // value without the exception being passed again.
        const RelayFailure failure = RelayFailure::from(error);
        QCOMPARE(int(failure.kind()), kind);
        QCOMPARE(failure.text(), text);
        QCOMPARE(failure.code(), code);
    }

    // One rule for an expired sign-in: a 401 whose words name no other rule.
    void anExpiredSignInIsA401NamingNoOtherRule_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<bool>("expired");
        // An empty 401 is an expired sign-in, while the empty 403 further down is not: with no
        // words to go by, the status makes the difference.
        QTest::newRow("401 without words") << std::make_exception_ptr(RelayError(401, QString())) << true;
        QTest::newRow("401 in words no rule names")
            << std::make_exception_ptr(RelayError(401, QStringLiteral("nope"))) << true;
        QTest::newRow("401 unauthorized")
            << std::make_exception_ptr(RelayError(401, QStringLiteral("unauthorized"))) << true;
        // The words point at the daemon's token, so asking the user to sign in again would not
        // help. A rule match therefore overrides the plain reading of a 401.
        QTest::newRow("401 naming a daemon's token")
            << std::make_exception_ptr(RelayError(401, QStringLiteral("unknown daemon token"))) << false;
        QTest::newRow("401 naming the daemon")
            << std::make_exception_ptr(RelayError(401, QStringLiteral("daemon_token_required"))) << false;
        // The words alone are not enough either: the same complaint under a 403 does not count as
        // an expired sign-in.
        QTest::newRow("403 naming an expired session")
            << std::make_exception_ptr(RelayError(403, QStringLiteral("session expired"))) << false;
        QTest::newRow("403 without words") << std::make_exception_ptr(RelayError(403, QString())) << false;
        QTest::newRow("no reply") << std::make_exception_ptr(
            RelayTransportError(QNetworkReply::HostNotFoundError, QStringLiteral("Host not found")))
                                  << false;
        QTest::newRow("daemon") << std::make_exception_ptr(DaemonUnavailable(QStringLiteral("not running"))) << false;
    }
    void anExpiredSignInIsA401NamingNoOtherRule()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(bool, expired);
        QCOMPARE(RelayFailure::from(error).isExpiredSignIn(), expired);
    }

    void theRefusalKeepsItsFacts()
    {
        const RelayFailure failure =
            RelayFailure::from(std::make_exception_ptr(RelayError(429, QStringLiteral("rate_limited"), QStringLiteral("burst"))));
        QVERIFY(failure.isStatus(429));
        // message() returns the relay's raw word, although text() would give the rate limit
        // sentence for the same failure. Code that compares relay words needs message(), not
        // text().
        QCOMPARE(failure.message(), QStringLiteral("rate_limited"));
        QCOMPARE(failure.reason(), std::optional<QString>(QStringLiteral("burst")));
        const RelayFailure lost = RelayFailure::from(
            std::make_exception_ptr(RelayTransportError(QNetworkReply::RemoteHostClosedError, QStringLiteral("closed"))));
        // A connection closed by the server counts as offline but not as a timeout, so the two
        // questions have separate answers for a failure without a reply.
        QVERIFY(lost.isOffline());
        QVERIFY(!lost.isTimeout());
    }

    // What was tried, and the language, are applied when the text is read.
    void wordedInTheLanguageOfTheMoment()
    {
        // All five failures are built while the app is in English and read again after the switch
        // to German. If one stored its finished sentence, its German comparison below would fail.
        const RelayFailure expired =
            RelayFailure::from(std::make_exception_ptr(RelayError(401, QStringLiteral("unauthorized"))));
        const RelayFailure during = RelayFailure::from(std::make_exception_ptr(RelayError(500, QStringLiteral("down"))))
                                        .during(QStringLiteral("account.error.enroll_failed"));
        // notice() takes a translation key, not a finished sentence, which is what lets the same
        // value be read in either language.
        const RelayFailure notice = RelayFailure::notice(QStringLiteral("relay_failure.unknown"));
        const RelayFailure noHost = RelayFailure::from(std::make_exception_ptr(
            RelayTransportError(QNetworkReply::HostNotFoundError, QStringLiteral("Host relay.vorlix.com not found"))));
        const RelayFailure noticeDuring = notice.during(QStringLiteral("account.error.enroll_failed"));
        // The enroll sentence has a place for the inner text, and the relay's "down" is put there:
        // "Couldn't enroll this computer." followed by "down".
        QCOMPARE(during.text(), QStringLiteral("Couldn't enroll this computer. down"));
        // The English texts are copied before the switch, because calling text() later would
        // already give German.
        const QString englishExpired = expired.text();
        const QString englishNotice = notice.text();
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        QVERIFY(expired.text() != englishExpired);
        QCOMPARE(expired.text(), LanguageManager::text(QStringLiteral("relay_error.session_expired")));
        QCOMPARE(notice.text(), QStringLiteral("Die Anfrage ist fehlgeschlagen."));
        QCOMPARE(noHost.text(), QStringLiteral("Die Adresse des Servers wurde nicht gefunden. Prüfe die Netzwerkverbindung."));
        QVERIFY(notice.text() != englishNotice);
        // The sentence around it changes language while "down" stays as the relay sent it, since
        // relay words have no translation key.
        QCOMPARE(during.text(), LanguageManager::text(QStringLiteral("account.error.enroll_failed"), {QStringLiteral("down")}));
        // Here both layers are translated: the notice is worded in German first and then placed in
        // the German enroll sentence.
        QCOMPARE(noticeDuring.text(), LanguageManager::text(QStringLiteral("account.error.enroll_failed"),
                                                            {QStringLiteral("Die Anfrage ist fehlgeschlagen.")}));
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
    }
};

VORLIX_TEST_MAIN_CORE(RelayFailureTest)
#include "RelayFailureTest.moc"
