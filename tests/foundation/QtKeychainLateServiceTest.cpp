#include <Platform/QtKeychainSecretStore.h>

#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QThread>

#include <atomic>
#include <memory>

// A session bus that takes connections and never answers: each call ends
// within its time limit as TimedOut (not Unavailable, which sends secrets to
// the file fallback), and the next call asks again.
class QtKeychainLateServiceTest : public QObject {
    Q_OBJECT

private:
    QLocalServer m_silentBus;

private slots:
    void initTestCase()
    {
        const QString socket = TempHome::current()->path(QStringLiteral("silent-bus"));
        QVERIFY(m_silentBus.listen(socket));
        TempHome::current()->setEnv("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + socket);
    }

    // Closing the socket lets the bus clients still waiting on it give up.
    void cleanupTestCase() { m_silentBus.close(); }

    void eachCallEndsWithinItsTimeLimit()
    {
        QtKeychainSecretStore store(std::chrono::milliseconds(300));
        for (int call = 0; call < 2; ++call) {
            // On a thread of its own, so a call that never returns cannot hang the test.
            std::atomic<int> status{-1};
            QElapsedTimer timer;
            timer.start();
            std::unique_ptr<QThread> caller(QThread::create([&store, &status] {
                QByteArray data;
                status = int(store.read(QStringLiteral("com.quindarvel.vorlix-status.test"), QStringLiteral("x"), &data));
            }));
            caller->start();
            const bool ended = caller->wait(5000);
            QVERIFY2(ended, "the call did not end within its time limit");
            QCOMPARE(SecretStore::Status(status.load()), SecretStore::Status::TimedOut);
            QVERIFY(timer.elapsed() >= 250);  // asked again, not answered from memory
        }
    }
};

VORLIX_TEST_MAIN_CORE(QtKeychainLateServiceTest)
#include "QtKeychainLateServiceTest.moc"
