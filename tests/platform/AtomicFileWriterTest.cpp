/*
 * Writes real files below the test's temporary home and reads them back from disk, comparing
 * contents, permission bits and the folder's listing with what the write was asked for. The two
 * helpers turn a failed lookup into 0 or empty bytes, so a missing file shows up as a failed
 * comparison.
 */
#include "support/TestMain.h"

#include <Platform/AtomicFileWriter.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {
mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: a
    // regular file's 0100600 becomes 0600.
    return st.st_mode & 07777;
}
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class AtomicFileWriterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesWithModes_data();
    void writesWithModes();
    void replacesWithoutLeftovers();
    void reportsFailure();
};

void AtomicFileWriterTest::writesWithModes_data()
{
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    QTest::newRow("secret") << 0600 << 0700;
    QTest::newRow("shared") << 0644 << 0755;
    QTest::newRow("script") << 0700 << 0700;
}

void AtomicFileWriterTest::writesWithModes()
{
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    // The row's tag is part of the path, as in "w/secret/deep", so no row meets a folder made with
    // another row's mode.
    const QString folder = TempHome::current()->path(QStringLiteral("w/%1/deep").arg(QTest::currentDataTag()));
    const QString path = folder + QStringLiteral("/file.json");
    const auto result = AtomicFileWriter::write(path, "{\"a\":1}", mode_t(fileMode), mode_t(folderMode));
    QVERIFY2(result.ok, qPrintable(result.errorText));
    QCOMPARE(readAll(path), QByteArray("{\"a\":1}"));
    QCOMPARE(int(modeOf(path)), fileMode);
    QCOMPARE(int(modeOf(folder)), folderMode);
}

void AtomicFileWriterTest::replacesWithoutLeftovers()
{
    const QString folder = TempHome::current()->path(QStringLiteral("replace"));
    const QString path = folder + QStringLiteral("/token");
    QVERIFY(AtomicFileWriter::write(path, "first", 0644, 0700).ok);
    // The second write asks for a narrower mode than the file already has, so 0600 below can only
    // come from this call.
    QVERIFY(AtomicFileWriter::write(path, "second", 0600, 0700).ok);
    QCOMPARE(readAll(path), QByteArray("second"));
    QCOMPARE(int(modeOf(path)), 0600);
    // Hidden entries are listed too, so a leftover temporary file is noticed even if its name
    // starts with a dot.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("token")});
}

void AtomicFileWriterTest::reportsFailure()
{
    const QString blocker = TempHome::current()->path(QStringLiteral("blocker"));
    QVERIFY(AtomicFileWriter::write(blocker, "x").ok);
    // A file where a folder should be: the write fails and says so.
    const auto result = AtomicFileWriter::write(blocker + QStringLiteral("/child"), "y");
    QVERIFY(!result.ok);
    QVERIFY(!result.errorText.isEmpty());
    QCOMPARE(readAll(blocker), QByteArray("x"));
}

VORLIX_TEST_MAIN_CORE(AtomicFileWriterTest)
#include "AtomicFileWriterTest.moc"
