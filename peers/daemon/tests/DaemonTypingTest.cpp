// How the daemon types composer text: through a tmux buffer filled from
// standard input (never on a command line), and with a send de-duplicator
// whose lock guards only its bookkeeping.
#include "support/DaemonFixture.h"
#include "support/RawControlClient.h"
#include "support/TestMain.h"

#include <SendDeduplicator.h>

#include <nlohmann/json.hpp>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>

using nlohmann::json;

// Runs two independent tests. The first starts a real daemon whose PATH finds a logging tmux
// script first, then spawns a shell over the control socket, sends text to it, polls the pane and
// finally reads the logged arguments. The log is read last, once the pane has shown the output, so
// the sends are already in it. The second needs no daemon: three threads share one deduplicator
// while a counter tells how often a send body ran.
class DaemonTypingTest : public QObject {
    Q_OBJECT

private:
    // Each call opens its own connection; a failed connect or a missing reply gives a null json
    // value.
    static json request(const QString &zav, const json &args)
    {
        RawControlClient c;
        if (!c.connect(DaemonFixture::socketPath()))
            return json();
        auto reply = c.request(zav, args);
        return reply ? *reply : json();
    }

    // Returns the last screen read even when ten seconds pass without a match, so callers check
    // the content again.
    static QString captureUntil(const QString &pane, const QRegularExpression &pattern)
    {
        QDeadlineTimer deadline(10000);
        QString content;
        while (!deadline.hasExpired()) {
            const json reply = request(QStringLiteral("capture"), {{"paneId", pane.toStdString()}});
            content = QString::fromStdString(reply.value("data", json::object()).value("content", std::string()));
            if (pattern.match(content).hasMatch())
                break;
            QThread::msleep(100);
        }
        return content;
    }

private slots:
    // Every tmux command line the daemon runs is recorded by a wrapper; the
    // typed text is in none of them, yet reaches the pane.
    void typedTextNeverStandsOnACommandLine()
    {
        const QString tmux = QStandardPaths::findExecutable(QStringLiteral("tmux"));
        QVERIFY(!tmux.isEmpty());
        const QString bin = TempHome::current()->path(QStringLiteral("wrapped-bin"));
        const QString argvLog = TempHome::current()->path(QStringLiteral("tmux-argv.log"));
        QVERIFY(QDir().mkpath(bin));
        QFile wrapper(bin + QStringLiteral("/tmux"));
        QVERIFY(wrapper.open(QIODevice::WriteOnly));
        // The script calls tmux by its full path: its own folder comes first in PATH, so the bare
        // name would start the script again without end.
        wrapper.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$TMUX_ARGV_LOG\"\nexec \"" + QFile::encodeName(tmux) + "\" \"$@\"\n");
        // Closing writes out the buffered script, and Linux refuses to execute a file still open
        // for writing.
        wrapper.close();
        QVERIFY(wrapper.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        DaemonFixture daemon;
        QVERIFY2(daemon.start({QStringLiteral("PATH=") + bin + QLatin1Char(':') + qEnvironmentVariable("PATH"),
                               QStringLiteral("TMUX_ARGV_LOG=") + argvLog}),
                 qPrintable(daemon.log()));
        const json spawned = request(QStringLiteral("spawn-shell"), json::object());
        const QString pane = QString::fromStdString(spawned["data"].value("paneId", std::string()));
        QVERIFY(!pane.isEmpty());

        // The shell turns $((6*7)) into 42, so a line reading secret-42 proves the command ran,
        // not just that its text was echoed.
        QCOMPARE(request(QStringLiteral("send"), {{"paneId", pane.toStdString()}, {"text", "echo secret-$((6*7))"}})["data"]
                     .value("ok", false),
                 true);
        QVERIFY(captureUntil(pane, QRegularExpression(QStringLiteral("^secret-42$"), QRegularExpression::MultilineOption))
                    .contains(QLatin1String("secret-42")));
        QCOMPARE(request(QStringLiteral("send"), {{"paneId", pane.toStdString()}, {"text", "echo one\necho secret-$((5+5))"}})["data"]
                     .value("ok", false),
                 true);
        QVERIFY(captureUntil(pane, QRegularExpression(QStringLiteral("^secret-10$"), QRegularExpression::MultilineOption))
                    .contains(QLatin1String("secret-10")));

        QFile log(argvLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray lines = log.readAll();
        QVERIFY2(!lines.contains("secret"), lines.constData());
        // An empty log would pass the check above too; this shows that the wrapper did record the
        // daemon's calls.
        QVERIFY(lines.contains("load-buffer"));
    }

    // One slow send holds up no other; a copy of a send still in flight waits
    // for its result instead of typing again.
    void deduplicatorLocksOnlyItsBookkeeping()
    {
        SendDeduplicator sends;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<int> typed{0};
        auto slowSend = [&] {
            // Counted before blocking, so a count of 1 means the send is in flight.
            ++typed;
            released.wait_for(std::chrono::seconds(10));
            return json{{"ok", true}, {"n", 1}};
        };
        json slowResult;
        std::unique_ptr<QThread> slow(QThread::create([&] { slowResult = sends.run(QStringLiteral("A"), slowSend); }));
        slow->start();
        QTRY_COMPARE(typed.load(), 1);

        json otherResult;
        std::unique_ptr<QThread> other(
            QThread::create([&] { otherResult = sends.run(QStringLiteral("B"), [] { return json{{"ok", true}}; }); }));
        other->start();
        // Kept for later instead of checked here, since a failed check would leave the test while
        // the slow thread still runs. Three seconds is well below the slow send's ten, so a shared
        // lock would show.
        const bool otherDone = other->wait(3000);

        json copyResult;
        std::unique_ptr<QThread> copy(QThread::create([&] {
            copyResult = sends.run(QStringLiteral("A"), [&] {
                ++typed;
                return json{{"ok", true}, {"n", 2}};
            });
        }));
        copy->start();
        // Gives the copy time to reach run while the first send is still blocked.
        QThread::msleep(200);
        release.set_value();
        // The threads write the results without a lock, so they are read only after all have
        // ended.
        QVERIFY(slow->wait(10000) && copy->wait(10000) && other->wait(10000));
        QVERIFY2(otherDone, "a send with another id waited for the slow one");
        QVERIFY(otherResult == (json{{"ok", true}}));
        QCOMPARE(typed.load(), 1);
        QVERIFY(copyResult == slowResult);
        // The copy's own body would have given 2.
        QCOMPARE(copyResult.value("n", 0), 1);
    }
};

VORLIX_TEST_MAIN_CORE(DaemonTypingTest)
#include "DaemonTypingTest.moc"
