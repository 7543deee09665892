/*
 * Writes real lines to the two diagnostic logs and reads the files back, and tries the helper that
 * moves a large log aside. The tests for the logs lean on each other: the second counts the line
 * left by the first, and the canvas test needs its own first write to be the first of the process.
 * The rotation helper's tests work on paths of their own and depend on none of this.
 */
#include <Foundation/CanvasInvariantBreadcrumb.h>
#include <Foundation/LogRotation.h>
#include <Foundation/ZavDiagFile.h>

#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// A file that cannot be opened reads as empty, so a missing log fails the content checks.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, qint64 size, char fill = 'x')
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(size, fill));
}

} // namespace

// The logs fix their paths and open their files at first use, so the order of
// these functions matters: the first writes happen here.
class DiagnosticLogsTest : public QObject {
    Q_OBJECT

    QString logs() const { return TempHome::current()->vorlixHome() + QStringLiteral("/logs"); }

private slots:
    // Nothing may have created the folder yet, or the first test could not show that the first
    // line does so.
    void initTestCase() { QVERIFY(!QFileInfo::exists(logs())); }

    void firstLineCreatesFolderAndFile()
    {
        QCOMPARE(ZavDiagFile::path(), logs() + QStringLiteral("/zav-diag.log"));
        // Asking here, while no flag file exists, fixes the answer at off, which
        // verboseIsFixedAtFirstUse() relies on.
        QVERIFY(!ZavDiagFile::verbose());
        ZavDiagFile::logNow(QStringLiteral("first line"));
        const QByteArray text = readAll(ZavDiagFile::path());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\] first line\\n$"))
                     .match(QString::fromUtf8(text)).hasMatch(),
                 text.constData());
    }

    void linesKeepOrderAndLineFeeds()
    {
        for (int i = 0; i < 50; ++i)
            ZavDiagFile::log(QStringLiteral("line %1").arg(i));
        // The file is read right after this call with no other wait, so logNow() has to bring out
        // the fifty earlier lines too, and before its own.
        ZavDiagFile::logNow(QStringLiteral("two\nparts"));
        const QStringList lines = QString::fromUtf8(readAll(ZavDiagFile::path())).split(QLatin1Char('\n'));
        // One line from the previous test, fifty from the loop, two from the text with a line
        // feed, and the empty piece after the last line feed: 54 pieces, at indexes 0 to 53.
        QCOMPARE(lines.size(), 1 + 50 + 2 + 1);
        for (int i = 0; i < 50; ++i)
            QVERIFY(lines.at(1 + i).endsWith(QStringLiteral("] line %1").arg(i)));
        QVERIFY(lines.at(51).endsWith(QStringLiteral("] two")));
        QCOMPARE(lines.at(52), QStringLiteral("parts"));
        QCOMPARE(lines.at(53), QString());
    }

    void verboseIsFixedAtFirstUse()
    {
        QFile flag(TempHome::current()->vorlixHome() + QStringLiteral("/zav-diag.enabled"));
        // The flag file appears too late to matter, because the setting has already been read.
        QVERIFY(flag.open(QIODevice::WriteOnly));
        QVERIFY(!ZavDiagFile::verbose());
    }

    void oversizedCanvasLogIsMovedAsideAtFirstWrite()
    {
        const QString path = logs() + QStringLiteral("/canvas-invariant.log");
        // An older generation is already there with 10 bytes. The size check further down shows
        // that the moved log replaces it.
        writeBytes(logs() + QStringLiteral("/canvas-invariant.1.log"), 10, 'o');
        writeBytes(path, CanvasInvariantBreadcrumb::rotationLimit + 1);
        QCOMPARE(CanvasInvariantBreadcrumb::logURL(), path);
        CanvasInvariantBreadcrumb::log(QStringLiteral("INVARIANT-BROKEN"), {{QStringLiteral("findWasRequested"), QStringLiteral("true")}});
        CanvasInvariantBreadcrumb::log(QStringLiteral("EMPTY"));
        // Lines are written in the background, so the files may be read only after this wait.
        CanvasInvariantBreadcrumb::waitUntilWritten();
        QCOMPARE(QFileInfo(logs() + QStringLiteral("/canvas-invariant.1.log")).size(),
                 CanvasInvariantBreadcrumb::rotationLimit + 1);
        const QStringList lines = QString::fromUtf8(readAll(path)).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        const QString stamp = QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ");
        QVERIFY2(QRegularExpression(stamp + QStringLiteral("INVARIANT-BROKEN findWasRequested=true$")).match(lines.at(0)).hasMatch(),
                 qPrintable(lines.at(0)));
        // Without fields the line still ends with the space that follows the event name.
        QVERIFY(QRegularExpression(stamp + QStringLiteral("EMPTY $")).match(lines.at(1)).hasMatch());

        // Only the first write of a run checks the size.
        writeBytes(logs() + QStringLiteral("/grow.txt"), 1);
        CanvasInvariantBreadcrumb::log(QStringLiteral("AGAIN"));
        CanvasInvariantBreadcrumb::waitUntilWritten();
        QCOMPARE(QString::fromUtf8(readAll(path)).count(QLatin1Char('\n')), 3);
    }

    void rotationLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("moved");
        // The limit is 2 * 1024 * 1024 = 2097152 bytes and belongs to the sizes that stay; moving
        // starts at one byte more.
        QTest::newRow("exactly the limit stays") << qint64(2097152) << false;
        QTest::newRow("one byte more moves") << qint64(2097153) << true;
        // A size of -1 tells the test to create no file at all.
        QTest::newRow("missing") << qint64(-1) << false;
    }
    void rotationLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, moved);
        // The length of the row's name makes the file name, such as rot/7.log for "missing". Rows
        // with names of equal length would share a file and could find each other's older
        // generation.
        const QString path = TempHome::current()->path(QStringLiteral("rot/%1.log").arg(QLatin1String(QTest::currentDataTag()).length()));
        QFile::remove(path);
        if (size >= 0)
            writeBytes(path, size);
        QCOMPARE(LogRotation::moveAsideIfLarger(path, 2097152), moved);
        QCOMPARE(QFileInfo::exists(LogRotation::olderGenerationPath(path)), moved);
    }

    void olderGenerationName()
    {
        QCOMPARE(LogRotation::olderGenerationPath(QStringLiteral("/l/canvas-invariant.log")),
                 QStringLiteral("/l/canvas-invariant.1.log"));
        // A name without the .log ending gets ".1.log" added at its end.
        QCOMPARE(LogRotation::olderGenerationPath(QStringLiteral("/l/plain")), QStringLiteral("/l/plain.1.log"));
    }
};

VORLIX_TEST_MAIN_CORE(DiagnosticLogsTest)
#include "DiagnosticLogsTest.moc"
