/*
 * Checks how an error text from the relay becomes a message, a code and a button, and how the
 * button's remedy is carried out. The explainer's rules are matched against the text, the resolver
 * turns the match into an ActionableFailure, and the remedies object announces the surface to open
 * by signal. Whether this computer is registered also feeds the result and is read from the .env
 * file, so tests write or remove that file before they resolve anything.
 */
#include "AccountTestSupport.h"
#include "support/TestMain.h"

#include <Foundation/RelayErrorPresentation.h>
#include <UiKit/RelayErrorRemedies.h>
#include <Foundation/RelayFailure.h>
#include <DeviceApprovalCore/RelayErrorExplainer.h>
#include <Foundation/LanguageManager.h>
#include <UiKit/ActionableFailureResolver.h>

#include <QSignalSpy>
#include <QTest>

using namespace AccountTestSupport;

class RelayErrorPresentationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registrationFromTheEnvFile_data()
    {
        QTest::addColumn<QByteArray>("contents");  // empty: no file
        QTest::addColumn<bool>("registered");
        QTest::newRow("no file") << QByteArray() << false;
        QTest::newRow("empty token") << QByteArray("A=1\nDAEMON_TOKEN=\n") << false;
        QTest::newRow("token") << QByteArray("A=1\nDAEMON_TOKEN=x\n") << true;
        // The key has to start its line: two leading spaces are enough for the token not to count.
        QTest::newRow("indented") << QByteArray("  DAEMON_TOKEN=x\n") << false;
        // The value is not trimmed of spaces, so a single blank after the equals sign reads as a
        // token.
        QTest::newRow("spaces count") << QByteArray("DAEMON_TOKEN= \n") << true;
        // Here a carriage return follows the equals sign. It belongs to the line ending, so the
        // value is still empty and the computer unregistered.
        QTest::newRow("windows endings") << QByteArray("A=1\r\nDAEMON_TOKEN=\r\nB=2\r\n") << false;
        QTest::newRow("windows endings, token") << QByteArray("A=1\r\nDAEMON_TOKEN=t\r\n") << true;
    }
    void registrationFromTheEnvFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, registered);
        // Removing the file first keeps a token written by an earlier row from deciding this one.
        removeDotEnv();
        if (!contents.isEmpty())
            writeDotEnv(contents);
        QCOMPARE(RelayErrorPresentation::thisMacIsRegistered(), registered);
    }

    // The one failure presentation over the rules: a text no rule explains
    // shows as it is, with the retry when there is one; every rule gives
    // its sentence and, unless it says try again, its remedy, run by code.
    void unmatchedText()
    {
        RelayErrorRemedies remedies;
        ActionableFailureResolver failures(&remedies);
        const ActionableFailure plain = failures.resolve(RelayFailure::refusal(QStringLiteral("something odd")), false);
        QCOMPARE(plain.message, QStringLiteral("something odd"));
        QVERIFY(!plain.isRetry && !plain.isRemedy);
        QVERIFY(plain.actionTitle.isEmpty());
        QVERIFY(plain.code.isEmpty());
        const ActionableFailure withRetry = failures.resolve(RelayFailure::refusal(QStringLiteral("something odd")), true);
        QVERIFY(withRetry.isRetry);
        QCOMPARE(withRetry.actionTitle, LanguageManager::text(RelayErrorPresentation::actionTitleKey(RelayErrorAction::TryAgain)));
    }

    void everyRuleResolvesToItsAction()
    {
        QStringList presented;
        RelayErrorRemedies remedies;
        // Sender and receiver live on the test's thread, so the slot runs inside performRemedy and
        // the list can be compared right after the call.
        QObject::connect(&remedies, &RelayErrorRemedies::surfaceRequested, &remedies,
                         [&](const QString &id) { presented << id; });
        QSignalSpy bus(&remedies, &RelayErrorRemedies::registerThisMacRequested);
        ActionableFailureResolver failures(&remedies);
        for (const auto &rule : RelayErrorExplainer::rules()) {
            // explain() is handed the registration state while resolve() is not, so .env has to
            // agree with the flag before the two results are compared.
            for (bool registered : {true, false}) {
                removeDotEnv();
                if (registered)
                    writeDotEnv("DAEMON_TOKEN=x\n");
                const auto expected = RelayErrorExplainer::explain(rule.needle, registered);
                QVERIFY(expected);
                // The needle is put behind other text, so the rule has to match inside a longer
                // message and not just as the whole of it.
                const ActionableFailure resolved = failures.resolve(RelayFailure::refusal(QStringLiteral("x ") + rule.needle), false);
                QCOMPARE(resolved.code, expected->code);
                QVERIFY(!resolved.message.isEmpty());
                // A leftover placeholder would mean that the sentence was shown without its
                // argument filled in.
                QVERIFY(!resolved.message.contains(QLatin1String("%1$@")));
                QCOMPARE(resolved.isRemedy, expected->action != RelayErrorAction::TryAgain);
                QCOMPARE(resolved.actionTitle.isEmpty(), !resolved.isRemedy);  // no retry offered
                if (!resolved.isRemedy)
                    continue;
                // Both records live through the whole loop. Without clearing them, remedies run
                // for earlier rules would be counted for this one.
                presented.clear();
                bus.clear();
                failures.performRemedy(resolved.code);
                // Registering shares the setup-status surface with the remaining actions. What
                // sets it apart is the extra registerThisMacRequested signal, expected once for it
                // and not at all for the others.
                const QString surface = expected->action == RelayErrorAction::SignIn        ? QStringLiteral("sign-in")
                                        : expected->action == RelayErrorAction::OpenDevices ? QStringLiteral("devices")
                                                                                            : QStringLiteral("setup-status");
                QCOMPARE(presented, QStringList{surface});
                QCOMPARE(bus.count(), expected->action == RelayErrorAction::RegisterThisMac ? 1 : 0);
            }
        }
        removeDotEnv();
        QCOMPARE(RelayErrorPresentation::actionTitleKey(RelayErrorAction::OpenDevices),
                 QStringLiteral("relay_error.action.open_devices"));
    }
};

VORLIX_TEST_MAIN_CORE(RelayErrorPresentationTest)
#include "RelayErrorPresentationTest.moc"
