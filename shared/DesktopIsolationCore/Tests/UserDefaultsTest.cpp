/*
 * Exercises a persistent key-value store against real files in a temporary home: immediate writes,
 * file mode, failure and recovery, change signals, damaged files and parallel writers. Persistence
 * is checked by opening a second store on the same path, so a value held only by the writing
 * object would not pass. Each test uses file names of its own, which keeps one test's leftovers
 * out of another's counts.
 */
#include <DesktopIsolationCore/UserDefaults.h>

#include "support/TestMain.h"

#include <QDateTime>
#include <QDir>
#include <QTimeZone>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

class UserDefaultsTest : public QObject {
    Q_OBJECT

private slots:
    void valuesReachTheFileAtOnce()
    {
        const QString path = TempHome::current()->path(QStringLiteral("prefs/one.ini"));
        UserDefaults store(path);
        QVERIFY(store.setValue(QStringLiteral("appLanguage"), QStringLiteral("ja")));
        // The 123 ms part makes the round trip strict: a store that kept whole seconds would
        // return a different instant.
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
        QVERIFY(store.setValue(QStringLiteral("com.quindarvel.vorlix-status.crashReport.lastAppCheck"), when));
        QCOMPARE(store.value(QStringLiteral("missing"), 7).toInt(), 7);

        // A second store (another process, or the next launch) sees it without any flush.
        UserDefaults reader(path);
        QCOMPARE(reader.value(QStringLiteral("appLanguage")).toString(), QStringLiteral("ja"));
        QCOMPARE(reader.value(QStringLiteral("com.quindarvel.vorlix-status.crashReport.lastAppCheck")).toDateTime(), when);

        QVERIFY(store.remove(QStringLiteral("appLanguage")));
        QVERIFY(!store.contains(QStringLiteral("appLanguage")));
        QVERIFY(!UserDefaults(path).contains(QStringLiteral("appLanguage")));
        QCOMPARE(store.filePath(), path);
    }

    void fileIsForTheUserAlone()
    {
        // On Unix, Qt reports the current user's rights as well as the owner's, so both pairs
        // appear for a file the user owns. Comparing for equality also rules out group, other and
        // execute bits.
        const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ReadUser | QFileDevice::WriteUser;
        const QString fresh = TempHome::current()->path(QStringLiteral("prefs-mode/new/preferences.ini"));
        QVERIFY(UserDefaults(fresh).setValue(QStringLiteral("k"), 1));
        QCOMPARE(QFile::permissions(fresh), ownerOnly);

        // A file an earlier version left readable by others is narrowed at the next write.
        const QString older = TempHome::current()->path(QStringLiteral("prefs-mode/older.ini"));
        QFile file(older);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nkept=yes\n");
        file.close();
        QVERIFY(file.setPermissions(ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        UserDefaults store(older);
        QVERIFY(store.setValue(QStringLiteral("k"), 2));
        QCOMPARE(QFile::permissions(older), ownerOnly);
        // Narrowing the mode must not cost the contents: the key written by hand before the store
        // opened is still there after its write.
        QCOMPARE(UserDefaults(older).value(QStringLiteral("kept")).toString(), QStringLiteral("yes"));
    }

    void failedWriteIsReported()
    {
        // The folder cannot exist: a file stands where it would be.
        const QString blocker = TempHome::current()->path(QStringLiteral("blocker"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // A path below a regular file fails even for root, whom a read-only folder would not stop.
        UserDefaults store(blocker + QStringLiteral("/prefs.ini"));
        QVERIFY(!store.isUsable());
        QVERIFY(!store.setValue(QStringLiteral("k"), 1));
        // A value that could not be saved must not linger in memory either.
        QVERIFY(!store.contains(QStringLiteral("k")));
        // It keeps reporting, and recovers once the folder can exist.
        QVERIFY(!store.setValue(QStringLiteral("k"), 2));
        QVERIFY(QFile::remove(blocker));
        // The same object recovers without being reopened, and it has to create the folder itself,
        // since only the blocking file was removed here.
        QVERIFY(store.setValue(QStringLiteral("k"), 3));
        QCOMPARE(UserDefaults(blocker + QStringLiteral("/prefs.ini")).value(QStringLiteral("k")).toInt(), 3);
    }

    void changesAreAnnounced()
    {
        const QString blocker = TempHome::current()->path(QStringLiteral("announce-blocker"));
        UserDefaults store(TempHome::current()->path(QStringLiteral("prefs/announce.ini")));
        // The spy must be attached before the first write. Its count is read without running an
        // event loop, so the signals have to arrive during the calls themselves.
        QSignalSpy changed(store.notifier(), &UserDefaultsNotifier::valueChanged);
        QVERIFY(store.setValue(QStringLiteral("a"), 1));
        QVERIFY(store.remove(QStringLiteral("a")));
        // Removing an absent key succeeds but stays silent, so the set and the first remove
        // account for both signals.
        QVERIFY(store.remove(QStringLiteral("never-set")));  // nothing changed
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("a"));
        QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("a"));

        // A change that did not reach the disk is not announced.
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        UserDefaults failing(blocker + QStringLiteral("/prefs.ini"));
        QSignalSpy none(failing.notifier(), &UserDefaultsNotifier::valueChanged);
        QVERIFY(!failing.setValue(QStringLiteral("k"), 1));
        QCOMPARE(none.size(), 0);
    }

    // A file a power cut or another program left at the path, or no file at
    // all: opening never waits on it, the damaged file is set aside where
    // the user finds it, the keys that can be read are kept, and the first
    // write of the run holds.
    void aDamagedFileIsSetAsideAndItsKeysKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");  // "fifo": a named pipe
        QTest::addColumn<bool>("keyKept");
        const QByteArray key("[General]\nrelay=china\n");
        // No key can be read from this one, so the store starts empty; in the next three rows a
        // valid key precedes the damage and must survive.
        QTest::newRow("4,096 NUL bytes") << QByteArray(4096, '\0') << false;
        QTest::newRow("NUL bytes after a key") << key + QByteArray(4096, '\0') << true;
        QTest::newRow("an unterminated section header") << key + "[Broken\nother=1\n" << true;
        QTest::newRow("stray bytes") << key + "\x01\xff\xfe garbage\n" << true;
        QTest::newRow("a named pipe") << QByteArray("fifo") << false;
    }
    void aDamagedFileIsSetAsideAndItsKeysKept()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, keyKept);
        // A folder per data row keeps the later count of set-aside files at exactly one.
        const QString folder = TempHome::current()->path(QStringLiteral("damaged/%1").arg(QTest::currentDataTag()));
        const QString path = folder + QStringLiteral("/preferences.ini");
        QVERIFY(QDir().mkpath(folder));
        if (bytes == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }

        std::unique_ptr<UserDefaults> store;
        // Opening a named pipe for reading blocks until a writer appears, so the constructor runs
        // on its own thread with a ten-second limit. The store pointer is filled by that thread
        // and may be used here only after wait has returned true.
        std::unique_ptr<QThread> opening(QThread::create([&] { store = std::make_unique<UserDefaults>(path); }));
        opening->start();
        if (!opening->wait(10000)) {
            // Let a reader held by the pipe go, then fail.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            QThread::msleep(100);
            ::close(writer);
            // The thread must end before the test returns, because it writes to locals captured by
            // reference and a QThread may not be destroyed while running.
            opening->wait();
            QFAIL("opening the preferences waited on a pipe");
        }
        // QDir lists a pipe only when the System filter is given; without it the pipe row would
        // find nothing.
        const QStringList aside =
            QDir(folder).entryList({QStringLiteral("preferences.ini.damaged-*")}, QDir::AllEntries | QDir::System);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(store->setAsideFile(), folder + QLatin1Char('/') + aside.first());
        // The pipe is skipped because reading it would block. For regular files the set-aside copy
        // must match the damaged bytes exactly, including the parts that could not be parsed.
        if (bytes != "fifo") {
            QFile kept(store->setAsideFile());
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), bytes);
        }
        QVERIFY(store->isUsable());
        QCOMPARE(store->value(QStringLiteral("relay")).toString(), keyKept ? QStringLiteral("china") : QString());

        QVERIFY(store->setValue(QStringLiteral("com.vorlix.relayEndpointLabel"), QStringLiteral("global")));
        // Reopening shows that both the recovered key and the new one are in the file, and that it
        // is now sound: nothing is set aside a second time.
        UserDefaults next(path);
        QCOMPARE(next.value(QStringLiteral("com.vorlix.relayEndpointLabel")).toString(), QStringLiteral("global"));
        QCOMPARE(next.value(QStringLiteral("relay")).toString(), keyKept ? QStringLiteral("china") : QString());
        QVERIFY(next.setAsideFile().isEmpty());
    }

    void concurrentWritersLoseNothing()
    {
        const QString path = TempHome::current()->path(QStringLiteral("prefs/threads.ini"));
        UserDefaults store(path);
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            // All four threads share one store, while t is captured by value because the loop goes
            // on changing it. The keys never collide: t0/k0 to t3/k24 make 100 separate entries.
            threads.append(QThread::create([&store, t] {
                for (int i = 0; i < 25; ++i)
                    store.setValue(QStringLiteral("t%1/k%2").arg(t).arg(i), i);
            }));
            threads.last()->start();
        }
        // Joining each thread before going on keeps the store alive for as long as they use it and
        // puts the reader after the last write.
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(30000));
            delete thread;
        }
        UserDefaults reader(path);
        // Looks up the last key of each thread; a write that put back an outdated picture of the
        // file could have dropped one of them.
        for (int t = 0; t < 4; ++t)
            QCOMPARE(reader.value(QStringLiteral("t%1/k24").arg(t)).toInt(), 24);
    }
};

VORLIX_TEST_MAIN_CORE(UserDefaultsTest)
#include "UserDefaultsTest.moc"
