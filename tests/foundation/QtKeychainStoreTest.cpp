/*
 * Points the session bus address at a socket path the test never creates, then sends a read, a
 * write and a remove through QtKeychainSecretStore. initTestCase runs before the other slots, so
 * the address is set before a store is built.
 */
#include <Platform/QtKeychainSecretStore.h>

#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QThread>

// Without a reachable Secret Service the store reports Unavailable within its
// time limit, from the GUI thread and from a worker thread alike.
class QtKeychainStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TempHome::current()->setEnv("DBUS_SESSION_BUS_ADDRESS",
                                    QStringLiteral("unix:path=") + TempHome::current()->path(QStringLiteral("no-bus")));
    }

    void unreachableServiceIsUnavailable()
    {
        QtKeychainSecretStore store(std::chrono::seconds(20));
        QByteArray data;
        const auto status = store.read(QStringLiteral("com.quindarvel.vorlix-status.test"), QStringLiteral("x"), &data);
        QCOMPARE(status, SecretStore::Status::Unavailable);
        // Asked again, and answered as quickly.
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(store.write(QStringLiteral("s"), QStringLiteral("a"), "d"), SecretStore::Status::Unavailable);
        // One second is far below the store's 20-second limit, so passing means the failure was
        // reported at once rather than by running out of time.
        QVERIFY(timer.elapsed() < 1000);
    }

    void usableFromAWorkerThread()
    {
        // Starts as Ok, so a worker that never assigned a result would fail the comparison.
        SecretStore::Status status = SecretStore::Status::Ok;
        QThread *worker = QThread::create([&status] {
            QtKeychainSecretStore store(std::chrono::seconds(20));
            status = store.remove(QStringLiteral("com.quindarvel.vorlix-status.test"), QStringLiteral("x"));
        });
        worker->start();
        // Longer than the store's 20 seconds, so a call that used its whole limit could still
        // finish. After wait succeeds, status can be read without a lock.
        QVERIFY(worker->wait(30000));
        // QThread::create hands ownership to the caller, and a QThread must not be destroyed while
        // running, so this follows the wait.
        delete worker;
        QCOMPARE(status, SecretStore::Status::Unavailable);
    }
};

VORLIX_TEST_MAIN_CORE(QtKeychainStoreTest)
#include "QtKeychainStoreTest.moc"
