/*
 * Walks the source folders named below, counts the newlines in each .h file and fails with a list
 * of those that have more than 300. It needs VORLIX_SOURCE_DIR and is skipped without it.
 */
#include "support/TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

// A header longer than this declares more than one job; such a class is split
// by its jobs (as RelayClient is, into its groups of operations).
class HeaderLengthTest : public QObject {
    Q_OBJECT

private slots:
    void everyHeaderStaysShort();
};

void HeaderLengthTest::everyHeaderStaysShort()
{
    const QString source = qEnvironmentVariable("VORLIX_SOURCE_DIR");
    if (source.isEmpty())
        QSKIP("VORLIX_SOURCE_DIR is not set");
    constexpr qsizetype maxLines = 300;
    const QDir root(source);
    int headers = 0;
    // Gathered over the whole walk, so one run names all the long headers instead of stopping at
    // the first.
    QStringList tooLong;
    for (const char *folder : {"VorlixDesktop", "shared", "platform", "peers", "tests", "bench", "fuzz"}) {
        QDirIterator it(root.filePath(QLatin1String(folder)), {QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile header(it.next());
            QVERIFY2(header.open(QIODevice::ReadOnly), qPrintable(header.fileName()));
            ++headers;
            const qsizetype lines = header.readAll().count('\n');
            if (lines > maxLines)
                tooLong << QStringLiteral("%1: %2 lines").arg(root.relativeFilePath(header.fileName())).arg(lines);
        }
    }
    // Without a lower bound, a wrong source folder would pass, as a walk that finds no headers
    // finds no long ones either.
    QVERIFY2(headers > 100, "the source tree's headers were not found");
    QVERIFY2(tooLong.isEmpty(), qPrintable(tooLong.join(QLatin1Char('\n'))));
}

VORLIX_TEST_MAIN_CORE(HeaderLengthTest)
#include "HeaderLengthTest.moc"
