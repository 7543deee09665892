#include "support/FakeDaemonTool.h"
#include "support/TestMain.h"

#include <Platform/ProcessRunner.h>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

// A test double of the daemon's tool goes while the runs the supervisor gave
// its pools may still be under way (status reads, the automatic attach): no
// data race (the program is built with ThreadSanitizer), as its part of the
// tool waits for them before anything of it goes.
class DaemonToolTeardownRaceTest : public QObject {
    Q_OBJECT

private slots:
    void aDoubleGoesAfterItsRuns()
    {
        FakeProcessRunner runner([](const ProcessRequest &) {
            return FakeProcessRunner::exited(0, "launchd loaded : yes\npid : 42\n");
        });
        {
            // The statics the runs read (the instance's isolation state) are
            // made here first: only this program's own sources are built with
            // the sanitizer, so it cannot see the guards of statics made
            // inside the libraries.
            FakeDaemonTool warm(runner, QStringLiteral("/bin/true"));
            QVERIFY(warm.status() && warm.autoAttach());
        }
        for (int round = 0; round < 20; ++round) {
            auto tool = std::make_unique<FakeDaemonTool>(runner, QStringLiteral("/bin/true"));
            tool->processAge = [] { return std::optional<double>(12.0); };
            FakeDaemonTool *running = tool.get();
            QFuture<std::optional<QString>> status =
                QtConcurrent::run(&running->statusPool(), [running] { return running->status(); });
            QFuture<std::optional<double>> age =
                QtConcurrent::run(&running->statusPool(), [running] { return running->processAgeSeconds(42); });
            QFuture<bool> attach =
                QtConcurrent::run(&running->workPool(), [running] { return running->autoAttach().has_value(); });
            tool.reset();
            QVERIFY(status.isFinished() && age.isFinished() && attach.isFinished());
            QCOMPARE(age.result(), std::optional<double>(12.0));
        }
    }
};

VORLIX_TEST_MAIN_CORE(DaemonToolTeardownRaceTest)
#include "DaemonToolTeardownRaceTest.moc"
