#include "support/TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

// Work that finishes after its owner moved on is awaited in a QCoro task that
// checks its owner afterwards (docs/style.md). A future is never continued
// with `.then`: Qt 6.4 can run such a continuation twice when the work ends
// while `.then` attaches it, and the second run crashes the app.
class LateWorkRuleTest : public QObject {
    Q_OBJECT

private slots:
    void noFutureIsContinuedWithThen();
};

void LateWorkRuleTest::noFutureIsContinuedWithThen()
{
    const QString source = qEnvironmentVariable("VORLIX_SOURCE_DIR");
    if (source.isEmpty())
        QSKIP("VORLIX_SOURCE_DIR is not set");
    const QDir root(source);
    static const QRegularExpression continued(QStringLiteral("\\.then\\s*\\("));
    int files = 0;
    QStringList found;
    for (const char *folder : {"VorlixDesktop", "shared", "platform"}) {
        QDirIterator it(root.filePath(QLatin1String(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            ++files;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString code = lines.at(i).section(QStringLiteral("//"), 0, 0);
                if (continued.match(code).hasMatch())
                    found << QStringLiteral("%1:%2: %3")
                                 .arg(root.relativeFilePath(file.fileName()))
                                 .arg(i + 1)
                                 .arg(lines.at(i).trimmed());
            }
        }
    }
    QVERIFY2(files > 100, "the source tree was not found");
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

VORLIX_TEST_MAIN_CORE(LateWorkRuleTest)
#include "LateWorkRuleTest.moc"
