#include "AccountTestSupport.h"
#include "support/TestMain.h"

#include <Account/RelayErrorPresentation.h>
#include <DeviceApprovalCore/RelayErrorExplainer.h>
#include <Account/RelayErrorRemedies.h>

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
        QTest::newRow("indented") << QByteArray("  DAEMON_TOKEN=x\n") << false;
        QTest::newRow("spaces count") << QByteArray("DAEMON_TOKEN= \n") << true;
        QTest::newRow("windows endings") << QByteArray("A=1\r\nDAEMON_TOKEN=\r\nB=2\r\n") << false;
        QTest::newRow("windows endings, token") << QByteArray("A=1\r\nDAEMON_TOKEN=t\r\n") << true;
    }
    void registrationFromTheEnvFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, registered);
        removeDotEnv();
        if (!contents.isEmpty())
            writeDotEnv(contents);
        QCOMPARE(RelayErrorPresentation::thisMacIsRegistered(), registered);
    }

    void unmatchedText()
    {
        RelayErrorRemedies remedies;
        const auto plain = RelayErrorPresentation::resolve(QStringLiteral("something odd"), remedies, {}, true);
        QCOMPARE(plain.message, QStringLiteral("something odd"));
        QVERIFY(!plain.action);
        QVERIFY(!plain.actionTitle);
        QVERIFY(!plain.code);
        bool retried = false;
        const auto withRetry = RelayErrorPresentation::resolve(QStringLiteral("something odd"), remedies,
                                                                [&] { retried = true; }, true);
        QVERIFY(withRetry.actionTitle);
        withRetry.action();
        QVERIFY(retried);
    }

    void everyRuleResolvesToItsAction()
    {
        QStringList presented;
        RelayErrorRemedies remedies;
        QObject::connect(&remedies, &RelayErrorRemedies::surfaceRequested, &remedies,
                         [&](const QString &id) { presented << id; });
        QSignalSpy bus(&remedies, &RelayErrorRemedies::registerThisMacRequested);
        for (const auto &rule : RelayErrorExplainer::rules()) {
            for (bool registered : {true, false}) {
                const auto expected = RelayErrorExplainer::explain(rule.needle, registered);
                QVERIFY(expected);
                const auto resolved = RelayErrorPresentation::resolve(QStringLiteral("x ") + rule.needle, remedies, {},
                                                                         registered);
                QCOMPARE(resolved.code, expected->code);
                QVERIFY(!resolved.message.isEmpty());
                QVERIFY(!resolved.message.contains(QLatin1String("%1$@")));
                QCOMPARE(resolved.actionTitle.has_value(), bool(resolved.action));
                if (expected->action == RelayErrorAction::TryAgain) {
                    QVERIFY(!resolved.action);  // no retry offered
                    continue;
                }
                QVERIFY(resolved.action);
                presented.clear();
                bus.clear();
                resolved.action();
                const QString surface = expected->action == RelayErrorAction::SignIn        ? QStringLiteral("sign-in")
                                        : expected->action == RelayErrorAction::OpenDevices ? QStringLiteral("devices")
                                                                                            : QStringLiteral("setup-status");
                QCOMPARE(presented, QStringList{surface});
                QCOMPARE(bus.count(), expected->action == RelayErrorAction::RegisterThisMac ? 1 : 0);
            }
        }
        QCOMPARE(RelayErrorPresentation::actionTitleKey(RelayErrorAction::OpenDevices),
                 QStringLiteral("relay_error.action.openDevices"));
    }
};

VORLIX_TEST_MAIN_CORE(RelayErrorPresentationTest)
#include "RelayErrorPresentationTest.moc"
