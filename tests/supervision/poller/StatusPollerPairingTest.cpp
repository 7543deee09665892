/*
 * Tests pairing and relay selection through DaemonPairing, with an installed tool talking to a
 * local RelayPeer that stands for the relay. One peer and one binary serve the whole class, while
 * init() clears routes, requests, errors, answers and the ".env" file and builds a new rig pinned
 * to that peer. A test usually scripts the relay's reply and the views' answers in m_answers,
 * calls makePoller() and triggers the dialog or the pairing. It then compares three places: what
 * the relay received, what the ".env" file holds and which errors were raised.
 */
#include "support/PollerDaemonHome.h"
#include "support/TestTime.h"
#include "account/AccountTestSupport.h"
#include "support/AsyncWait.h"
#include "support/SupervisorRig.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Supervision/StatusPoller.h>

#include <Account/RelayLatencyMonitor.h>
#include <Account/RelaySettings.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace AccountTestSupport;
using namespace std::chrono_literals;

// Pairing this Mac through the reference `vorlix` tool, the custom relay
// dialog, and the texts of a failed pairing.
class StatusPollerPairingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void codeNormalisation_data();
    void codeNormalisation();
    void failureDetail_data();
    void failureDetail();
    void redaction_data();
    void redaction();
    void pairsByCodeThroughTheTool();
    void dialogPairsWithTheTypedCodeAndShowsTheChecklist();
    void refusedCodeRaisesTheToolsReason();
    void qrTokenIsAppliedFromTheEnvironment();
    void unusableQrTokenRaisesTheExit();
    void customRelayDialog();
    void customRelayRefusesControlCharacters();
    void customRelayReportsAFailedDotEnvWrite();
    void resetToAutomaticMeasuresAgain();
    void quickstartFollowsTheRelay();

    // Runs after every test function, failed ones included, so no poller outlives its test.
    // Pointers from makePoller() are invalid from here on.
    void cleanup() { m_rig.reset(); }

private:
    // What the stand-in views answer: the pairing dialog's code (none:
    // Cancel) and the custom relay dialog's button and text.
    enum class RelayButton { none, apply, reset, cancel };
    struct Answers {
        // Two levels: an empty outer value means that no view answers, an empty inner one means
        // Cancel, and a string is the text typed. The handler submits only the last.
        std::optional<std::optional<QString>> pairCode;
        RelayButton relayButton = RelayButton::none;
        QString relayText;
        // Written by the handler, not by the test: the text the dialog was opened with.
        QString prefill;
    };

    ProcessResult tool(const QStringList &arguments) { return PollerDaemonHome::tool(m_bin, arguments); }
    RelaySettings &relaySettings() { return m_rig->context.relaySettings; }
    // The app's poller; its dialogs answered as the views would answer them.
    StatusPoller *makePoller()
    {
        StatusPoller *poller = &m_rig->poller;
        DaemonPairing *pairing = &poller->pairing();
        QObject::connect(poller, &StatusPoller::errorRaised, poller,
                         [this](const QString &message) { m_errors << message; });
        QObject::connect(pairing, &DaemonPairing::pairDialogRequested, pairing, [this, pairing] {
            if (m_answers.pairCode && *m_answers.pairCode)
                pairing->submitPairCode(**m_answers.pairCode);
        });
        QObject::connect(pairing, &DaemonPairing::customURLDialogRequested, pairing,
                         [this, pairing](const QString &prefill) {
                             m_answers.prefill = prefill;
                             if (m_answers.relayButton == RelayButton::apply)
                                 pairing->submitCustomRelay(m_answers.relayText);
                             else if (m_answers.relayButton == RelayButton::reset)
                                 pairing->resetRelayToAutomatic();
                         });
        return poller;
    }

    // Gives the code from the first pairing request since the requests were last cleared. It is
    // empty when none came, when the body was not a JSON object or when it had no "code".
    QString codeSent() const
    {
        const auto requests = m_relay.requests("POST", "/api/daemons/pair");
        if (requests.isEmpty() || !requests.first().json().is_object())
            return {};
        return QString::fromStdString(requests.first().json().value("code", std::string()));
    }

    RelayPeer m_relay;
    QString m_bin;
    QStringList m_errors;
    Answers m_answers;
    // Rebuilt for each test. relaySettings() dereferences it unchecked, so it is valid only
    // between init() and cleanup().
    std::unique_ptr<SupervisorRig> m_rig;
};

void StatusPollerPairingTest::initTestCase()
{
    useBuiltInBases();
    QVERIFY(m_relay.start());
    m_bin = PollerDaemonHome::install();
    QVERIFY(!m_bin.isEmpty());
    // The pairing code starts whatever binaryPath() names, so it has to be the copy that tool()
    // runs.
    QCOMPARE(DaemonTool::binaryPath(), m_bin);
}

void StatusPollerPairingTest::cleanupTestCase()
{
    QVERIFY(PollerDaemonHome::stopForGood(m_bin));
}

// The rig must be created before the last line, which reaches the settings through it. Pinning the
// endpoint to the local peer keeps the tool's requests away from any real relay.
void StatusPollerPairingTest::init()
{
    m_relay.clearRoutes();
    m_relay.clearRequests();
    m_errors.clear();
    m_answers = {};
    removeDotEnv();
    m_rig = std::make_unique<SupervisorRig>();
    QVERIFY(relaySettings().applyCustomEndpoint(m_relay.baseUrl().toString()));
}

// All blanks go, also those inside the code, and letters become upper case: " \tabcd efgh  " gives
// "ABCDEFGH". Blanks alone give an empty code.
void StatusPollerPairingTest::codeNormalisation_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");
    QTest::newRow("groups, lower case, padding") << " \tabcd efgh  " << "ABCDEFGH";
    QTest::newRow("only blanks") << "   \t " << "";
    QTest::newRow("already clean") << "ABCD2345" << "ABCD2345";
}

void StatusPollerPairingTest::codeNormalisation()
{
    QFETCH(QString, typed);
    QFETCH(QString, code);
    QCOMPARE(DaemonPairing::normalizedPairingCode(typed), code);
}

// The exit code is judged first: 137 and -1 get the text about a killed process, even when
// something was printed. Otherwise both streams are trimmed and joined by a newline, so " out \n"
// and "\nerr" become "out\nerr". If nothing is left, the text about missing output is used. The
// limit of 400 characters applies to the output, not to the "Exit 1" in front of it.
void StatusPollerPairingTest::failureDetail_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("detail");
    const QString killed = QStringLiteral(" — the system killed the process before it finished. Try again.");
    const QString silent =
        QStringLiteral(" — no output. The token may have expired; get a fresh one from the Vorlix app on your phone.");
    QTest::newRow("137 with output") << 137 << "printed" << "" << "Exit 137" + killed;
    QTest::newRow("did not run") << -1 << "" << "" << "Exit -1" + killed;
    QTest::newRow("white space only") << 2 << " \n\t" << "\n" << "Exit 2" + silent;
    QTest::newRow("both streams") << 1 << " out \n" << "\nerr" << "Exit 1\n\nout\nerr";
    QTest::newRow("cut to 400") << 1 << QString(1000, QLatin1Char('x')) << "" << "Exit 1\n\n" + QString(400, QLatin1Char('x'));
}

void StatusPollerPairingTest::failureDetail()
{
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QString, detail);
    DaemonCommandResult result;
    result.exitCode = exitCode;
    result.standardOutput = out;
    result.standardError = err;
    QCOMPARE(DaemonPairing::pairingFailureDetail(result), detail);
}

// The first row is found only through the list of known secrets. The next two hold values that are
// not in the list and must be recognised by what stands before them, with the name or scheme left
// readable. The last row guards against redacting too much.
void StatusPollerPairingTest::redaction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("redacted");
    QTest::newRow("known secret") << "bad token tok-123456 here" << "bad token [redacted] here";
    QTest::newRow("assignment") << "DAEMON_TOKEN=abc.def ok" << "DAEMON_TOKEN=[redacted] ok";
    QTest::newRow("bearer") << "Authorization: Bearer xyz.123" << "Authorization: Bearer [redacted]";
    QTest::newRow("plain text") << "the relay refused the code" << "the relay refused the code";
}

void StatusPollerPairingTest::redaction()
{
    QFETCH(QString, text);
    QFETCH(QString, redacted);
    // The empty string is there on purpose, as when no token is stored. It must be skipped, since
    // an empty search text matches between all characters and would fill the message with markers.
    QCOMPARE(DaemonPairing::redactSecrets(text, {QStringLiteral("tok-123456"), QString()}), redacted);
}

void StatusPollerPairingTest::pairsByCodeThroughTheTool()
{
    m_relay.on("POST", "/api/daemons/pair", RelayPeerReply::json(200, {{"daemon_token", "tok-from-code"}}));
    auto poller = makePoller();
    QSignalSpy activation(poller, &StatusPoller::activationRequested);
    // The first flag decides whether errors are raised, the second whether success brings up the
    // checklist.
    QVERIFY(AsyncWait::wait(poller->pairing().pairWithToken(QStringLiteral("ABCD2345"), true, false), TestTime::limit(90s)));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(m_relay.count("POST", "/api/daemons/pair"), 1);
    QCOMPARE(codeSent(), QStringLiteral("ABCD2345"));
    // The tool, not the app, wrote these lines; the newline in the first proves that the token
    // ends there.
    QVERIFY(readDotEnv().contains("DAEMON_TOKEN=tok-from-code\n"));
    QVERIFY(readDotEnv().contains("BOARD_PUSH_API=" + m_relay.baseUrl().toString().toUtf8()));
    QCOMPARE(DaemonTool::localDaemonToken(), std::optional<QString>(QStringLiteral("tok-from-code")));
    // Without the checklist: no activation, no checklist.
    QCOMPARE(activation.size(), 0);
    QVERIFY(!poller->shouldShowPairChecklist());
    // The daemon reports itself paired.
    const ProcessResult status = tool({QStringLiteral("daemon"), QStringLiteral("status")});
    QVERIFY(status.standardOutput.contains("paired : yes"));
}

void StatusPollerPairingTest::dialogPairsWithTheTypedCodeAndShowsTheChecklist()
{
    m_relay.on("POST", "/api/daemons/pair", RelayPeerReply::json(200, {{"daemon_token", "tok-dialog"}}));
    auto poller = makePoller();
    QSignalSpy requested(&poller->pairing(), &DaemonPairing::pairDialogRequested);
    QSignalSpy activation(poller, &StatusPoller::activationRequested);
    // No answer is set yet, so the handler submits nothing and only the request is counted.
    poller->pairing().showPairDialog();  // the app's dialog is asked for
    QCOMPARE(requested.size(), 1);

    m_answers.pairCode = std::optional<QString>(QStringLiteral("  wxyz 9876 "));
    poller->pairing().showPairDialog();
    // The checklist appears at the end of a successful pairing, so waiting for it covers the
    // tool's whole run.
    QVERIFY(TestWait::until([&] { return poller->shouldShowPairChecklist(); }, TestTime::ms(90000)));
    QCOMPARE(codeSent(), QStringLiteral("WXYZ9876"));
    QCOMPARE(activation.size(), 1);
    QVERIFY(m_errors.isEmpty());

    // Cancel and a blank code start nothing.
    m_relay.clearRequests();
    // Sets the outer optional and leaves the inner one empty, which is Cancel.
    m_answers.pairCode = std::optional<QString>();
    poller->pairing().showPairDialog();
    m_answers.pairCode = std::optional<QString>(QStringLiteral("   "));
    poller->pairing().showPairDialog();
    TestWait::run(200);
    QCOMPARE(m_relay.count("POST", "/api/daemons/pair"), 0);
}

void StatusPollerPairingTest::refusedCodeRaisesTheToolsReason()
{
    // The old token is stored so that the relay can repeat it in its refusal. The app must find it
    // in the tool's output and replace it, which is why the expected message ends in
    // "([redacted])".
    writeDotEnv("DAEMON_TOKEN=old-daemon-token\n");
    m_relay.on("POST", "/api/daemons/pair",
               RelayPeerReply::json(403, {{"error", "pairing code expired (old-daemon-token)"}}));
    auto poller = makePoller();
    // The checklist is asked for here, yet a failed pairing must not show it.
    QVERIFY(!AsyncWait::wait(poller->pairing().pairWithToken(QStringLiteral("ABCD2345"), true, true), TestTime::limit(90s)));
    QCOMPARE(m_errors.size(), 1);
    QCOMPARE(m_errors.first(), QStringLiteral("Pairing failed.\n\nExit 1\n\nvorlix: the relay refused the pairing code "
                                              "(HTTP 403): pairing code expired ([redacted])"));
    QVERIFY(!poller->shouldShowPairChecklist());

    // Without errors shown, only the result tells.
    m_errors.clear();
    // The same refusal with errors turned off: the result is still false, but no message is
    // raised.
    QVERIFY(!AsyncWait::wait(poller->pairing().pairWithToken(QStringLiteral("ABCD2345"), false, true), TestTime::limit(90s)));
    QVERIFY(m_errors.isEmpty());
}

void StatusPollerPairingTest::qrTokenIsAppliedFromTheEnvironment()
{
    auto poller = makePoller();
    // No relay route is set up in this test: the token is already the daemon's own and only has to
    // be stored locally, without a code being exchanged.
    QVERIFY(AsyncWait::wait(poller->pairing().completeQRPairing(QStringLiteral("qr-daemon-token")), TestTime::limit(90s)));
    QVERIFY(m_errors.isEmpty());
    QCOMPARE(DaemonTool::localDaemonToken(), std::optional<QString>(QStringLiteral("qr-daemon-token")));
    QVERIFY(poller->shouldShowPairChecklist());
    // The tool never takes the token as an argument.
    const ProcessResult refused = tool({QStringLiteral("daemon"), QStringLiteral("apply-qr-token"),
                                        QStringLiteral("--daemon-token"), QStringLiteral("x"),
                                        QStringLiteral("--relay-url"), m_relay.baseUrl().toString()});
    QCOMPARE(refused.exitCode, 64);
}

void StatusPollerPairingTest::unusableQrTokenRaisesTheExit()
{
    auto poller = makePoller();
    // The space makes the token unusable, and the tool refuses it before anything is stored.
    QVERIFY(!AsyncWait::wait(poller->pairing().completeQRPairing(QStringLiteral("two words")), TestTime::limit(90s)));
    QCOMPARE(m_errors.size(), 1);
    // Unlike a failed pairing by code, this message has a single newline after the exit code and
    // keeps the newline that ends the tool's output.
    QCOMPARE(m_errors.first(),
             QStringLiteral("QR pairing completed on your account, but this computer couldn't apply it locally.\n\nExit 64\n"
                            "vorlix: set VORLIX_DAEMON_TOKEN to the secret (one word)\n"));
    QVERIFY(!poller->shouldShowPairChecklist());
    QCOMPARE(DaemonTool::localDaemonToken(), std::nullopt);
}

void StatusPollerPairingTest::customRelayDialog()
{
    auto poller = makePoller();
    QSignalSpy requested(&poller->pairing(), &DaemonPairing::customURLDialogRequested);
    // Nothing answers this first request, so it shows only what the dialog is opened with.
    poller->pairing().showCustomURLDialog();
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.first().first().toString(), m_relay.baseUrl().toString());  // the pinned text

    m_answers.relayButton = RelayButton::apply;
    m_answers.relayText = QStringLiteral("  relay.example.test/  ");
    // Gives the monitor a value, so that its disappearance after the change means something.
    poller->latencyMonitor()->apply(120, false);
    poller->pairing().showCustomURLDialog();
    QCOMPARE(m_answers.prefill, m_relay.baseUrl().toString());
    QVERIFY(m_errors.isEmpty());
    QVERIFY(relaySettings().isCustom());
    QCOMPARE(relaySettings().baseURLString(), QStringLiteral("https://relay.example.test"));
    QVERIFY(readDotEnv().contains("RELAY_URL=wss://relay.example.test/daemon\n"));
    QVERIFY(!poller->latencyMonitor()->latencyMs());  // reset with the change

    // A loopback http base is applied as typed.
    m_answers.relayText = m_relay.baseUrl().toString();
    poller->pairing().showCustomURLDialog();
    QCOMPARE(relaySettings().baseURLString(), m_relay.baseUrl().toString());

    // Cancel changes nothing.
    m_answers.relayButton = RelayButton::cancel;
    poller->pairing().showCustomURLDialog();
    QCOMPARE(relaySettings().baseURLString(), m_relay.baseUrl().toString());
}

void StatusPollerPairingTest::customRelayRefusesControlCharacters()
{
    auto poller = makePoller();
    const QByteArray before = readDotEnv();
    // Written as it stands, the text after the newline would become a line of its own in ".env"
    // and set DAEMON_TOKEN. The input must be refused whole, with the relay and the file
    // unchanged.
    poller->pairing().submitCustomRelay(QStringLiteral("https://relay.example.test\nDAEMON_TOKEN=stolen"));
    QCOMPARE(m_errors.size(), 1);
    QVERIFY(m_errors.first().startsWith(QStringLiteral("This relay URL can't be used.")));
    QCOMPARE(relaySettings().baseURLString(), m_relay.baseUrl().toString());
    QCOMPARE(readDotEnv(), before);
    QVERIFY(!poller->pairing().applyCustomRelay(QStringLiteral("not a url")));
}

void StatusPollerPairingTest::customRelayReportsAFailedDotEnvWrite()
{
    // The daemon's folder is a file: its ".env" cannot be written.
    const QString folder = QFileInfo(RelaySettings::dotEnvPath()).path();
    // A folder cannot be created where a file of that name exists, so the write fails whatever
    // rights the user running the test has.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto poller = makePoller();
    QVERIFY(!poller->pairing().applyCustomRelay(QStringLiteral("https://relay.example.test")));
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().startsWith(QStringLiteral("The relay was not changed")), qPrintable(m_errors.first()));
    QVERIFY(m_errors.first().contains(RelaySettings::dotEnvPath()));
    // Nothing is claimed: the app keeps its relay and the daemon is not restarted.
    QCOMPARE(relaySettings().baseURLString(), m_relay.baseUrl().toString());
    // The order matters in the code under test: the file is written first, and only then may the
    // relay change and a restart be announced.
    QVERIFY(!poller->statusCycle().expectingStop());
    // Later tests need the folder at this path again.
    QVERIFY(QFile::remove(folder));
}

void StatusPollerPairingTest::resetToAutomaticMeasuresAgain()
{
    RelayPeer global;
    QVERIFY(global.start());
    global.on("GET", "/api/health", RelayPeerReply::json(200, {}));
    // Only the first base has a peer that answers the health request, so the automatic choice has
    // one possible result.
    useBuiltInBases(global.baseUrl().toString(), QStringLiteral("http://127.0.0.1:9"));
    auto poller = makePoller();
    m_answers.relayButton = RelayButton::reset;
    poller->pairing().showCustomURLDialog();
    // The pinned relay has no health route, so a latency can only come from measuring after the
    // reset.
    QVERIFY(TestWait::until([&] { return poller->latencyMonitor()->latencyMs().has_value(); }, TestTime::ms(20000)));
    QVERIFY(!relaySettings().isCustom());
    QCOMPARE(relaySettings().baseURLString(), global.baseUrl().toString());
    // Automatic mode keeps choosing again at intervals. It is stopped before the bases change back
    // and the local peer goes away with this function.
    relaySettings().stopPeriodicReselect();
    useBuiltInBases();
}

void StatusPollerPairingTest::quickstartFollowsTheRelay()
{
    TempHome *temp = TempHome::current();
    temp->setEnv("VORLIX_WEBSITE_GLOBAL_BASE", QStringLiteral("https://site.global.test"));
    temp->setEnv("VORLIX_WEBSITE_CHINA_BASE", QStringLiteral("https://site.china.test"));
    auto poller = makePoller();
    // The rig is pinned to the local peer, and a relay that is not the China base leads to the
    // global site.
    QCOMPARE(poller->pairing().quickstartURL(), QUrl(QStringLiteral("https://site.global.test/quickstart")));
    // The added slash checks that the base is recognised after normalisation, not by comparing the
    // typed text.
    QVERIFY(relaySettings().applyCustomEndpoint(chinaBase + QStringLiteral("/")));
    QCOMPARE(poller->pairing().quickstartURL(), QUrl(QStringLiteral("https://site.china.test/quickstart")));
}

VORLIX_TEST_MAIN_CORE(StatusPollerPairingTest)
#include "StatusPollerPairingTest.moc"
