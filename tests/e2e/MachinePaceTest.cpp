#include "MachinePace.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>

// Once per run, before the other end-to-end tests start the app: how much
// slower than a quiet machine this one starts it now (a cold clone on two
// busy cores takes many times as long). The app is started twice (a cold
// start, then a warm one); the slower start's pace is the one every start-up
// wait of the tests grows by (TestTime::startUp). It fails nothing of its
// own: an app that does not show within the bound gives the greatest pace,
// and the tests that need the app say what is wrong.
class MachinePaceTest : public QObject {
    Q_OBJECT

private slots:
    void measure()
    {
        const QString path = qEnvironmentVariable("VORLIX_TEST_MACHINE_PACE_FILE");
        if (path.isEmpty())
            QSKIP("no file to keep the pace in (VORLIX_TEST_MACHINE_PACE_FILE)");
        // An earlier run's pace is not this run's.
        QFile::remove(path);
        const qint64 slowest = std::max(MachinePace::timedStart(), MachinePace::timedStart());
        const double pace = MachinePace::paceOf(slowest);
        // A fresh clone has no output folder yet.
        QVERIFY2(QDir().mkpath(QFileInfo(path).absolutePath()), qPrintable(path));
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
        file.write(QByteArray::number(pace, 'f', 2) + '\n');
        qInfo("machine pace %.2f: the slower start drew its first frame after %lld ms", pace, slowest);
    }
};

VORLIX_TEST_MAIN_CORE(MachinePaceTest)
#include "MachinePaceTest.moc"
