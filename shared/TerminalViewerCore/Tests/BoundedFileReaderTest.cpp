// Reading a handed-over file for sending, against real files: only a regular
// file is read (a named pipe with a writer behind it and a device are
// refused without being read), and the limit holds while reading, also
// where the size tells nothing.

#include "support/AsyncWait.h"
#include "support/FedPipe.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <TerminalViewerCore/BoundedFileReader.h>

#include <QFile>
#include <QTest>

using Kind = BoundedFileReader::Result::Kind;

Q_DECLARE_METATYPE(BoundedFileReader::Result::Kind)

class BoundedFileReaderTest : public QObject {
    Q_OBJECT

    static QString placed(const QString &name, const QByteArray &content)
    {
        const QString path = TempHome::current()->path(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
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
    }

    void reads()
    {
        QFETCH(QString, path);
        QFETCH(qint64, limit);
        QFETCH(Kind, kind);
        QFETCH(qint64, bytes);
        const BoundedFileReader::Result result = BoundedFileReader::readNow(path, limit);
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
        const BoundedFileReader::Result result = AsyncWait::wait(BoundedFileReader::read(pipe.path(), 1 << 20));
        QCOMPARE(result.kind, Kind::NotRegularFile);
        QVERIFY(!pipe.wasOpened());
    }
};

VORLIX_TEST_MAIN_CORE(BoundedFileReaderTest)
#include "BoundedFileReaderTest.moc"
