#include "MachinePace.h"
#include "support/TestMain.h"

#include <QTest>

// A start held up as a slow machine holds it up is measured as that much
// slower, so the start-up waits grow with it: the built app started through
// a launcher that waits 4 s before it runs the app reads as a pace of 4 or more.
class SlowStartPaceTest : public QObject {
    Q_OBJECT

private slots:
    void aHeldUpStartIsASlowerPace()
    {
        const qint64 held = 4000;
        const QStringList slowly{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                 QStringLiteral("sleep %1; exec \"$0\" \"$@\"").arg(held / 1000)};
        const qint64 took = MachinePace::timedStart(slowly);
        QVERIFY2(took >= held && took < MachinePace::bound.count(), qPrintable(QString::number(took)));
        QVERIFY(MachinePace::paceOf(took) >= double(held) / double(MachinePace::quietStart.count()));
    }
};

VORLIX_TEST_MAIN_CORE(SlowStartPaceTest)
#include "SlowStartPaceTest.moc"
