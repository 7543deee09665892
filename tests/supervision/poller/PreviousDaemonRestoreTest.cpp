/*
 * Puts a backup binary back over a rejected one with PreviousDaemonRestore::restore and compares
 * the files left behind. Each row builds a fresh bin folder with a candidate binary, its signature
 * and a restart script, adds the backup and its signature as the row asks, and passes in a rename
 * that can be made to fail. The file contents name their origin, so reading them back tells which
 * copy is in place.
 */
#include "support/TestMain.h"

#include <Supervision/PreviousDaemonRestore.h>

#include <QDir>
#include <QFile>

// Rolling a rejected daemon binary back to the backup, in a temporary bin folder.
class PreviousDaemonRestoreTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each row, so the files of one row cannot show up in the next.
    void init();
    void restore_data();
    void restore();

private:
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // A file that cannot be opened reads as "<missing>", which lets the table expect an absent
    // file in the same column as file contents.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString m_bin;
};

void PreviousDaemonRestoreTest::init()
{
    m_bin = TempHome::current()->path(QStringLiteral("restore-bin"));
    QDir(m_bin).removeRecursively();
    QVERIFY(QDir().mkpath(m_bin));
}

void PreviousDaemonRestoreTest::restore_data()
{
    QTest::addColumn<bool>("withBackup");
    QTest::addColumn<bool>("backupSigned");
    QTest::addColumn<bool>("moveFails");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<QByteArray>("installedAfter");
    QTest::addColumn<QByteArray>("signatureAfter");
    QTest::newRow("signed backup") << true << true << false << true << QByteArray("previous")
                                   << QByteArray("previous-sig");
    // The candidate's signature does not belong to the previous binary, so it has to go even when
    // the backup brings none of its own.
    QTest::newRow("unsigned backup drops the candidate's signature")
        << true << false << false << true << QByteArray("previous") << QByteArray("<missing>");
    // Nothing is removed before the backup is back: the candidate stays.
    QTest::newRow("failing move keeps the current binary")
        << true << true << true << false << QByteArray("candidate") << QByteArray("candidate-sig");
    // With nothing to go back to, the call reports false and leaves the candidate and its
    // signature untouched.
    QTest::newRow("no backup") << false << false << false << false << QByteArray("candidate")
                               << QByteArray("candidate-sig");
}

void PreviousDaemonRestoreTest::restore()
{
    QFETCH(bool, withBackup);
    QFETCH(bool, backupSigned);
    QFETCH(bool, moveFails);
    QFETCH(bool, restored);
    QFETCH(QByteArray, installedAfter);
    QFETCH(QByteArray, signatureAfter);

    const QString installed = m_bin + QStringLiteral("/vorlix");
    const QString backup = m_bin + QStringLiteral("/.vorlix.previous.1");
    const QString script = m_bin + QStringLiteral("/.vorlix.restart-tx.1.sh");
    write(installed, "candidate");
    write(installed + QStringLiteral(".sig"), "candidate-sig");
    write(script, "#!/bin/bash\n");
    if (withBackup)
        write(backup, "previous");
    if (backupSigned)
        write(backup + QStringLiteral(".sig"), "previous-sig");

    int moves = 0;
    // Counts the attempt first, then fails without touching the files when the row says so;
    // otherwise it does the real move.
    const PreviousDaemonRestore::Rename rename = [&](const QString &from, const QString &to) {
        ++moves;
        return !moveFails && PreviousDaemonRestore::renameFile(from, to);
    };
    QCOMPARE(PreviousDaemonRestore::restore(std::optional<QString>(backup), installed, script, rename), restored);
    QCOMPARE(read(installed), installedAfter);
    QCOMPARE(read(installed + QStringLiteral(".sig")), signatureAfter);
    // Without a backup no move is even tried, and the restart script is left in place.
    if (!withBackup) {
        QCOMPARE(moves, 0);
        QVERIFY(QFile::exists(script));
        return;
    }
    // Once there was a backup the script is removed, whether or not the move worked.
    QVERIFY(!QFile::exists(script));
    // A backup that could not go back is kept for a later attempt.
    QCOMPARE(QFile::exists(backup), moveFails);
}

VORLIX_TEST_MAIN_CORE(PreviousDaemonRestoreTest)
#include "PreviousDaemonRestoreTest.moc"
