/*
 * Opens and closes windows on a WindowActivationPolicy, recording what its callback receives, and
 * checks that apply() leaves the count alone.
 */
#include "support/TestMain.h"

#include <Shell/WindowActivationPolicy.h>

#include <QTest>

class WindowActivationPolicyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsWindows()
    {
        QList<bool> applied;
        WindowActivationPolicy policy([&](bool regular) { applied << regular; });
        policy.windowOpened();
        policy.windowOpened();
        policy.windowClosed();
        QCOMPARE(policy.currentPolicy(), QStringLiteral("regular"));
        policy.windowClosed();
        QCOMPARE(policy.currentPolicy(), QStringLiteral("accessory"));
        // Closing with nothing open stays at zero and switches again.
        policy.windowClosed();
        QCOMPARE(policy.openCount(), 0);
        // Two opens give true twice; the close from 2 to 1 calls nothing; the close to 0 and the
        // one after it give false each.
        QCOMPARE(applied, (QList<bool>{true, true, false, false}));
        policy.windowOpened();
        QCOMPARE(policy.openCount(), 1);
        // Sets the policy directly: the open window still counts.
        policy.apply(false);
        QCOMPARE(policy.openCount(), 1);
        QCOMPARE(policy.currentPolicy(), QStringLiteral("accessory"));
    }
};

VORLIX_TEST_MAIN_CORE(WindowActivationPolicyTest)
#include "WindowActivationPolicyTest.moc"
