// The daemon's agent-history stream and the agent stub over real tmux: a pane
// that declares its transcript gets "replace" batches (again when it grows),
// one without gets "disabled"; a cancel line ends the stream; the screen
// capture carries the stub's awaiting and resolved markers whole; and a stop
// while history reads still run on the pool ends the daemon cleanly.
#include "support/AgentStubPane.h"
#include "support/DaemonFixture.h"
#include "support/DaemonRequests.h"
#include "support/RawControlClient.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <csignal>

#include <memory>

using nlohmann::json;

namespace {

std::string field(const json &j, const char *key)
{
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

// Every rendered line of a batch, history first.
QStringList batchLines(const json &batch)
{
    QStringList lines;
    for (const json &segment : batch["history"]["segments"])
        for (const json &entry : segment["entries"])
            for (const json &line : entry["lines"])
                lines << QString::fromStdString(line.get<std::string>());
    return lines;
}

} // namespace

class AgentHistoryStreamTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DaemonFixture> m_daemon;

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        m_daemon = std::make_unique<DaemonFixture>();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
    }

    void cleanupTestCase() { m_daemon.reset(); }

    void historyOfAnAgentPane()
    {
        const QString transcript = TempHome::current()->path(QStringLiteral("agent.jsonl"));
        const QString pane = AgentStubPane::start(QStringLiteral("agent-h"), {QStringLiteral("--transcript"), transcript});
        QVERIFY(pane.startsWith(QLatin1Char('%')));
        QVERIFY(TestWait::until([&] {
            QFile file(transcript);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("Apply the change?");
        }, 10000));

        RawControlClient stream;
        QVERIFY(stream.connect(DaemonFixture::socketPath()));
        stream.send({{"id", "H1"}, {"zav", "claude-history"}, {"args", {{"paneId", pane.toStdString()}, {"width", 12}}}});
        const auto first = stream.waitFor(QStringLiteral("H1"));
        QVERIFY(first);
        QCOMPARE(field((*first), "type"), std::string("replace"));
        const QStringList lines = batchLines((*first)["batch"]);
        // Wrapped at the requested width.
        QCOMPARE(lines.mid(0, 3), (QStringList{"Please tidy ", "the roster c", "ode"}));
        for (const QString &line : lines)
            QVERIFY(line.size() <= 12);

        // The answer grows the transcript: another batch follows on the same stream.
        AgentStubPane::answer(pane, QStringLiteral("1"));
        const auto second = stream.waitFor(QStringLiteral("H1"));
        QVERIFY(second);
        QCOMPARE(field((*second), "type"), std::string("replace"));
        QVERIFY(batchLines((*second)["batch"]).contains(QStringLiteral("Done.")));

        // The cancel line (no token needed) ends it, and the daemon says so in its log.
        stream.sendRaw(R"({"id":"H1","zav":"cancel"})" "\n");
        const auto done = stream.waitUntil([](const json &line) { return field(line, "id") == "H1" && line.contains("done"); });
        QVERIFY(done);
        QVERIFY(TestWait::until([&] { return m_daemon->log().contains(QStringLiteral("claude-history H1 cancelled")); }, 5000));
    }

    void paneWithoutHistoryIsDisabled()
    {
        const json spawned = DaemonRequests::request(QStringLiteral("spawn-shell"));
        const std::string pane = spawned["data"].value("paneId", std::string());
        QVERIFY(!pane.empty());
        RawControlClient stream;
        QVERIFY(stream.connect(DaemonFixture::socketPath()));
        stream.send({{"id", "H2"}, {"zav", "claude-history"}, {"args", {{"paneId", pane}, {"width", 0}}}});
        const auto event = stream.waitFor(QStringLiteral("H2"));
        QVERIFY(event);
        // A width below 1 is refused like any value out of range.
        QCOMPARE((*event).value("ok", true), false);

        stream.send({{"id", "H3"}, {"zav", "claude-history"}, {"args", {{"paneId", pane}, {"width", 80}}}});
        const auto disabled = stream.waitFor(QStringLiteral("H3"));
        QVERIFY(disabled);
        QCOMPARE(field((*disabled), "type"), std::string("disabled"));
        QCOMPARE(field((*disabled), "paneId"), pane);
        const auto end = stream.waitFor(QStringLiteral("H3"));
        QVERIFY(end && end->value("done", false));

        stream.send({{"id", "H4"}, {"zav", "claude-history"}, {"args", {{"paneId", "%999"}, {"width", 80}}}});
        const auto missing = stream.waitFor(QStringLiteral("H4"));
        QVERIFY(missing);
        QCOMPARE(missing->value("ok", true), false);
        QVERIFY(field(*missing, "error").find("pane not found") != std::string::npos);
    }

    void captureCarriesWholeMarkers()
    {
        // A marker far wider than the pane is wrapped by the terminal; the
        // capture joins it again.
        const QString question = QStringLiteral("Ship the release to every region now, including the slow ones?");
        const QString pane = AgentStubPane::start(QStringLiteral("agent-m"),
                                                  {QStringLiteral("--id"), QStringLiteral("Ship-2"), QStringLiteral("--question"), question});
        const QString asked = DaemonRequests::captureUntil(pane, QRegularExpression(QStringLiteral("style=numbered>>>")));
        const QString marker = QStringLiteral("<<<LANTERN-AWAITING id=Ship-2 question_b64=%1 options_b64=%2 style=numbered>>>")
                                   .arg(QString::fromLatin1(question.toUtf8().toBase64()),
                                        QString::fromLatin1(QByteArray(R"(["1: Yes","2: No"])").toBase64()));
        QVERIFY2(asked.contains(marker), qPrintable(asked));
        AgentStubPane::answer(pane, QStringLiteral("2"));
        QVERIFY(DaemonRequests::captureUntil(pane, QRegularExpression(QStringLiteral("<<<LANTERN-RESOLVED id=Ship-2>>>")))
                    .contains(QStringLiteral("answer: 2")));
    }

    // The card's answer is the daemon's "answer" with the option's number:
    // it ends the agent's wait with that option, as the agent's own menu
    // would (no Enter needed); a typed reply still takes a whole line.
    void answerEndsTheAgentsWait()
    {
        const QString pane = AgentStubPane::start(QStringLiteral("agent-a"), {QStringLiteral("--id"), QStringLiteral("pick-1")});
        DaemonRequests::captureUntil(pane, QRegularExpression(QStringLiteral("style=numbered>>>")));
        const json reply = DaemonRequests::request(QStringLiteral("answer"), {{"paneId", pane.toStdString()}, {"choice", 1}});
        QVERIFY2(reply.value("ok", false), reply.dump().c_str());
        const QString answered = DaemonRequests::captureUntil(pane, QRegularExpression(QStringLiteral("<<<LANTERN-RESOLVED id=pick-1>>>")));
        QVERIFY2(answered.contains(QStringLiteral("answer: 2")), qPrintable(answered));

        const QString typed = AgentStubPane::start(QStringLiteral("agent-t"), {QStringLiteral("--id"), QStringLiteral("pick-2")});
        DaemonRequests::captureUntil(typed, QRegularExpression(QStringLiteral("style=numbered>>>")));
        AgentStubPane::answer(typed, QStringLiteral("only the tests"));
        QVERIFY(DaemonRequests::captureUntil(typed, QRegularExpression(QStringLiteral("<<<LANTERN-RESOLVED id=pick-2>>>")))
                    .contains(QStringLiteral("answer: only the tests")));
    }

    // A stop while history reads are still on the pool: with the tmux server
    // held (SIGSTOP) every read waits in its tmux call, so at the stop some
    // reads run and more wait their turn. The daemon lets the running ones end
    // (each within its tmux time limit), drops the waiting ones, and only then
    // lets its state go: it ends with status 0. Under AddressSanitizer a read
    // of freed state would end it with a report instead.
    void stopWhileHistoryReadsRun()
    {
        const json spawned = DaemonRequests::request(QStringLiteral("spawn-shell"));
        const std::string pane = spawned["data"].value("paneId", std::string());
        QVERIFY(!pane.empty());
        const pid_t tmuxServer = DaemonFixture::tmux({QStringLiteral("display-message"), QStringLiteral("-p"),
                                                      QStringLiteral("#{pid}")})
                                     .trimmed()
                                     .toInt();
        QVERIFY(tmuxServer > 0);

        RawControlClient streams;
        QVERIFY(streams.connect(DaemonFixture::socketPath()));
        QByteArray lines;
        for (int i = 0; i < 3 * QThread::idealThreadCount(); ++i)
            lines += QByteArray::fromStdString(json({{"id", "S" + std::to_string(i)}, {"zav", "claude-history"},
                                                     {"args", {{"paneId", pane}, {"width", 40}}}})
                                                   .dump()
                                               + "\n");
        // Answered as the daemon reads it: every stream before it has begun its read.
        lines += QByteArray::fromStdString(json({{"id", "read"}, {"zav", "no-such-command"}}).dump() + "\n");
        QVERIFY(::kill(tmuxServer, SIGSTOP) == 0);
        streams.sendRaw(lines);
        const bool read = streams.waitFor(QStringLiteral("read")).has_value();
        const bool stopped = read && m_daemon->stop();
        ::kill(tmuxServer, SIGCONT);
        QVERIFY(read);
        QVERIFY2(stopped, qPrintable(m_daemon->log()));
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
    }
};

VORLIX_TEST_MAIN_CORE(AgentHistoryStreamTest)
#include "AgentHistoryStreamTest.moc"
