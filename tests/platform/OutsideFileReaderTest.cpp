// Reading a file another program or the user controls, against real files:
// only a regular file is read (a named pipe with a writer behind it and a
// device are refused without being read), a link only where one is allowed,
// the limit holds while reading, also where the size tells nothing, and the
// read off the calling thread needs none of Qt's shared pool.

#include "support/AsyncWait.h"
#include "support/FedPipe.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <Platform/OutsideFileReader.h>

#include <QFile>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <sys/stat.h>

using Kind = OutsideFileReader::Result::Kind;

Q_DECLARE_METATYPE(OutsideFileReader::Result::Kind)

class OutsideFileReaderTest : public QObject {
    Q_OBJECT

    static QString placed(const QString &name, const QByteArray &content)
    {
        const QString path = TempHome::current()->path(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // A file of `size` bytes that takes no room on disk.
    static QString sized(const QString &name, qint64 size)
    {
        const QString path = placed(name, {});
        if (!QFile::resize(path, size))
            qFatal("cannot size %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    void reads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<qint64>("bytes");  // read, or at least this many for TooLarge
        QTest::newRow("a file under the limit") << placed(QStringLiteral("small.txt"), "hello") << qint64(10)
                                                << Kind::Read << qint64(5);
        QTest::newRow("exactly the limit") << placed(QStringLiteral("exact.bin"), QByteArray(200000, 'e'))
                                           << qint64(200000) << Kind::Read << qint64(200000);
        QTest::newRow("one byte over") << placed(QStringLiteral("over.bin"), QByteArray(200001, 'o')) << qint64(200000)
                                       << Kind::TooLarge << qint64(200001);
        QTest::newRow("empty") << placed(QStringLiteral("empty.txt"), {}) << qint64(10) << Kind::Read << qint64(0);
        // Its size says 0: only counting while reading finds it too large.
        QTest::newRow("a size that tells nothing") << QStringLiteral("/proc/self/maps") << qint64(64) << Kind::TooLarge
                                                   << qint64(65);
        QTest::newRow("endless device") << QStringLiteral("/dev/urandom") << qint64(10) << Kind::NotRegularFile
                                        << qint64(0);
        QTest::newRow("folder") << TempHome::current()->path(QString()) << qint64(10) << Kind::NotRegularFile
                                << qint64(0);
        QTest::newRow("missing") << TempHome::current()->path(QStringLiteral("gone.txt")) << qint64(10) << Kind::Missing
                                 << qint64(0);
        QTest::newRow("a 100 MB file where a small one belongs")
            << sized(QStringLiteral("huge.json"), 100 * 1024 * 1024) << qint64(4 << 20)
            << Kind::TooLarge << qint64(100 * 1024 * 1024);
    }

    void reads()
    {
        QFETCH(QString, path);
        QFETCH(qint64, limit);
        QFETCH(Kind, kind);
        QFETCH(qint64, bytes);
        const OutsideFileReader::Result result = OutsideFileReader::readNow(path, limit);
        QCOMPARE(result.kind, kind);
        if (kind == Kind::Read)
            QCOMPARE(qint64(result.bytes.size()), bytes);
        if (kind == Kind::TooLarge)
            QVERIFY2(result.size >= bytes, qPrintable(QString::number(result.size)));
    }

    // A named pipe with a writer ready to feed it is never opened, so neither
    // the reader nor the thread it runs on waits on it.
    void namedPipeIsNeverOpened()
    {
        FedPipe pipe(TempHome::current()->path(QStringLiteral("pipe.txt")), QByteArray(1000, 'p'));
        QVERIFY(pipe.isValid());
        const OutsideFileReader::Result result = AsyncWait::wait(OutsideFileReader::read(pipe.path(), 1 << 20));
        QCOMPARE(result.kind, Kind::NotRegularFile);
        QVERIFY(!pipe.wasOpened());
    }

    // A link leads to its file where links are allowed (a dotfiles
    // repository's), and is not read where the app expects its own file.
    void linksOnlyWhereAllowed()
    {
        const QString target = placed(QStringLiteral("dotfiles-settings.json"), "{}");
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
        const QString link = TempHome::current()->path(QStringLiteral("linked-settings.json"));
        QVERIFY(QFile::link(target, link));
        const OutsideFileReader::Result followed = OutsideFileReader::readNow(link, 10, OutsideFileReader::Links::Follow);
        QCOMPARE(followed.kind, Kind::Read);
        QCOMPARE(followed.bytes, QByteArray("{}"));
        QCOMPARE(int(followed.mode), 0600);
        QCOMPARE(OutsideFileReader::readNow(link, 10, OutsideFileReader::Links::Refuse).kind, Kind::NotRegularFile);
        QCOMPARE(OutsideFileReader::readNow(target, 10, OutsideFileReader::Links::Refuse).kind, Kind::Read);
    }

    // Qt's shared pool busy to its last thread (as the renderer and every
    // QtConcurrent job may keep it) does not hold a read.
    void readsWhileQtsSharedPoolIsTaken()
    {
        QThreadPool *shared = QThreadPool::globalInstance();
        QSemaphore release;
        QSemaphore started;
        const int threads = shared->maxThreadCount();
        for (int i = 0; i < threads; ++i) {
            shared->start([&] {
                started.release();
                release.acquire();
            });
        }
        QVERIFY(started.tryAcquire(threads, 30000));
        const QString path = placed(QStringLiteral("local.json"), "{\"version\":1}");
        const auto result = AsyncWait::wait(OutsideFileReader::read(path, 1024));
        release.release(threads);
        shared->waitForDone();
        QCOMPARE(result.kind, Kind::Read);
    }
};

VORLIX_TEST_MAIN_CORE(OutsideFileReaderTest)
#include "OutsideFileReaderTest.moc"
