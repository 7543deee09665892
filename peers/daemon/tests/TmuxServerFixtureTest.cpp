// The tests' private tmux server: once ended, its process is gone before the
// next test's tmux call could reach it, and a failing tmux call is told with
// tmux's own words.
#include "support/DaemonFixture.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

class TmuxServerFixtureTest : public QObject {
    Q_OBJECT

    // Whether the process runs (a zombie has ended).
    static bool runs(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(QDir().mkpath(QFileInfo(DaemonFixture::tmuxSocket()).path())); }

    void anEndedServerIsGoneAndSaysSo()
    {
        // The server lingers only briefly after it answers: a few rounds show it.
        for (int round = 0; round < 8; ++round) {
            DaemonFixture fixture;
            const QStringList make{QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
                                   QStringLiteral("round")};
            const ProcessResult made = DaemonFixture::tmuxRun(make);
            QVERIFY2(made.succeeded(), qPrintable(DaemonFixture::tmuxFailure(make, made)));
            const QStringList list{QStringLiteral("list-sessions"), QStringLiteral("-F"), QStringLiteral("#{pid}")};
            const ProcessResult listed = DaemonFixture::tmuxRun(list);
            const qint64 pid = listed.standardOutput.split('\n').value(0).toLongLong();
            QVERIFY2(pid > 0, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(DaemonFixture::tmuxFailure(list, listed))));
            fixture.killTmuxServer();
            QVERIFY2(!runs(pid), qPrintable(QStringLiteral("round %1: the server still runs").arg(round)));
        }
        const QStringList look{QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"),
                               QStringLiteral("%0"), QStringLiteral("#{pane_id}")};
        const ProcessResult looked = DaemonFixture::tmuxRun(look);
        QVERIFY(!looked.succeeded());
        const QString told = DaemonFixture::tmuxFailure(look, looked);
        QVERIFY2(told.startsWith(QStringLiteral("tmux display-message -p -t %0 #{pane_id}: "))
                     && told.contains(QStringLiteral("no server running")),
                 qPrintable(told));
    }
};

VORLIX_TEST_MAIN_CORE(TmuxServerFixtureTest)
#include "TmuxServerFixtureTest.moc"
