// The daemon over a real control socket and a real tmux server, spoken to
// with raw JSON lines.
#include "support/DaemonFixture.h"
#include "support/DaemonRequests.h"
#include "support/DaemonTestFiles.h"
#include "support/RawControlClient.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <memory>

#include <sys/stat.h>

using nlohmann::json;

namespace {

// Speaks the control protocol line by line and checks the exact shape of the replies. A request is
// one JSON object on a line with an id, and the reply repeats that id; streams send many lines
// under one id until a final one with "done". Results have two levels: the outer "ok" reports
// whether the request was accepted, and for many commands an "ok" inside "data" reports whether
// the action worked. Defaults passed to value() are the opposite of what is expected, so a missing
// key fails. All tests share one daemon and leave panes behind, so they look for their own pane by
// id.
std::string str(const json &j, const char *key)
{
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

} // namespace

class DaemonProtocolTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DaemonFixture> m_daemon;

    // A failed connect only warns, since QVERIFY returns without a value and cannot be used in a
    // function that must return one. The test then goes on with an unconnected client and fails at
    // its first missing reply.
    std::unique_ptr<RawControlClient> client()
    {
        auto c = std::make_unique<RawControlClient>();
        if (!c->connect(DaemonFixture::socketPath()))
            qWarning("cannot connect to the daemon");
        return c;
    }

    json request(const QString &zav, const json &args = json::object()) { return DaemonRequests::request(zav, args); }

    // Requires both levels of "ok" before reading the id, and returns an empty string otherwise.
    QString spawnShell()
    {
        const json reply = request(QStringLiteral("spawn-shell"));
        if (!reply.value("ok", false) || !reply["data"].value("ok", false))
            return {};
        return QString::fromStdString(reply["data"]["paneId"].get<std::string>());
    }

    // Polls the pane's text until `pattern` shows up (or 10 s pass).
    QString waitForCapture(const QString &paneId, const QRegularExpression &pattern)
    {
        return DaemonRequests::captureUntil(paneId, pattern);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        m_daemon = std::make_unique<DaemonFixture>();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
    }

    void cleanupTestCase() { m_daemon.reset(); }

    void socketAndFolderArePrivate()
    {
        QCOMPARE(fileMode(DaemonFixture::socketPath()), 0600);
        QCOMPARE(fileMode(QFileInfo(DaemonFixture::socketPath()).path()), 0700);

        // A second daemon for the same home refuses to start and leaves the first serving.
        QByteArray err;
        // Exit status 2 and the message on stderr are what a caller can rely on to recognise this
        // refusal.
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("daemon"), QStringLiteral("run")}, nullptr, &err), 2);
        QVERIFY(err.contains("already running"));
        QCOMPARE(request(QStringLiteral("ping")).value("ok", false), true);
    }

    void pingAndRelayStatus()
    {
        const json ping = request(QStringLiteral("ping"));
        QCOMPARE(ping.value("ok", false), true);
        QCOMPARE(ping["data"].value("alive", false), true);
        QVERIFY(ping["data"]["ts"].is_number());

        const json status = request(QStringLiteral("relay-status"));
        // The fixture's daemon has no relay connection, yet the command must still answer with a
        // state and a session id.
        QCOMPARE(status["data"].value("connected", true), false);
        QVERIFY(status["data"]["transportState"].is_string());
        const std::string session = str(status["data"], "daemonSessionId");
        QVERIFY(!session.empty());
        // Asking twice shows that the id belongs to the run of the daemon and not to the single
        // request or connection.
        QCOMPARE(str(request(QStringLiteral("relay-status"))["data"], "daemonSessionId"), session);

        // Every start of the daemon is a new run with a new id.
        m_daemon->stop();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        const std::string next = str(request(QStringLiteral("relay-status"))["data"], "daemonSessionId");
        // Checked first, because an empty id would also differ from the old one and let the next
        // line pass.
        QVERIFY(!next.empty());
        QVERIFY(next != session);
    }

    void malformedRequests_data()
    {
        // The column names must match the QFETCH names in malformedRequests, which runs once for
        // each row below.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("id");  // expected id of the reply, empty when none
        QTest::addColumn<QString>("error");
        QTest::newRow("not json") << QByteArray("hello") << QString() << "malformed request";
        QTest::newRow("array") << QByteArray("[1,2]") << QString() << "malformed request";
        QTest::newRow("no id") << QByteArray(R"({"zav":"ping","args":{}})") << QString() << "missing id";
        // The request is malformed, but its id could be read, so the reply has to carry it. The
        // same holds for the rows below.
        QTest::newRow("no zav") << QByteArray(R"({"id":"X1"})") << "X1" << "malformed request";
        QTest::newRow("args not object") << QByteArray(R"({"id":"X2","zav":"ping","args":5})") << "X2" << "malformed request";
        QTest::newRow("unknown command") << QByteArray(R"({"id":"X3","zav":"enable-macos-automation","args":{}})") << "X3"
                                         << "unsupported command: enable-macos-automation";
        // The command is known and args is an object; only the type of paneId is wrong, a number
        // in place of a string.
        QTest::newRow("bad args") << QByteArray(R"({"id":"X4","zav":"capture","args":{"paneId":7}})") << "X4"
                                  << "invalid arguments";
    }

    void malformedRequests()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, id);
        QFETCH(QString, error);
        auto connection = client();
        RawControlClient &c = *connection;
        c.sendRaw(line + '\n');
        // Waits with an empty id because some of the replies have none to wait for.
        const auto reply = c.waitFor(QString());
        QVERIFY(reply);
        QCOMPARE(reply->value("ok", true), false);
        // str gives "" both for a missing id and for one that is not a string, which fits the rows
        // that expect no id.
        QCOMPARE(QString::fromStdString(str(*reply, "id")), id);
        QVERIFY2(QString::fromStdString(str(*reply, "error")).contains(error), reply->dump().c_str());
        // The connection stays usable.
        QVERIFY(c.request(QStringLiteral("ping")).has_value());
    }

    void blankLinesAndSeveralRequestsInOneWrite()
    {
        auto connection = client();
        RawControlClient &c = *connection;
        // The first three lines hold nothing or only white space and must be skipped without a
        // reply. Request B also leaves out "args", which is therefore optional.
        c.sendRaw("\n   \n\t\n"
                  R"({"id":"A","zav":"ping","args":{}})" "\n"
                  R"({"id":"B","zav":"get-agent-config"})" "\n");
        const auto a = c.waitFor(QStringLiteral("A"));
        const auto b = c.waitFor(QStringLiteral("B"));
        QVERIFY(a && b);
        QCOMPARE(a->value("ok", false), true);
        QCOMPARE(b->value("ok", false), true);
        QVERIFY((*b)["data"]["agents"].is_array());
    }

    void controlTokenIsEnforced()
    {
        m_daemon->stop();
        // The token is read from the daemon's environment, so the daemon has to be started anew to
        // get one.
        QVERIFY2(m_daemon->start({QStringLiteral("CONTROL_TOKEN=s3cret")}), qPrintable(m_daemon->log()));
        // Opens a new connection for each frame, so no attempt can profit from a token sent
        // earlier on the same connection.
        const auto ask = [](const json &frame) {
            RawControlClient c;
            c.connect(DaemonFixture::socketPath());
            c.send(frame);
            return c.waitFor(QString::fromStdString(frame["id"].get<std::string>()));
        };
        const auto none = ask({{"id", "T1"}, {"zav", "ping"}, {"args", json::object()}});
        // The wrong token has the right length and differs only in its last letter, so a
        // comparison of lengths or of a prefix would not pass.
        const auto wrong = ask({{"id", "T2"}, {"zav", "ping"}, {"args", json::object()}, {"token", "s3crex"}});
        const auto right = ask({{"id", "T3"}, {"zav", "ping"}, {"args", json::object()}, {"token", "s3cret"}});
        // The cancel line of a stream carries no token and still ends it.
        RawControlClient watcher;
        watcher.connect(DaemonFixture::socketPath());
        watcher.send({{"id", "TW"}, {"zav", "watch"}, {"args", json::object()}, {"token", "s3cret"}});
        const auto snapshot = watcher.waitFor(QStringLiteral("TW"));
        watcher.sendRaw(R"({"id":"TW","zav":"cancel"})" "\n");
        const auto cancelled = watcher.waitUntil([](const json &line) { return str(line, "id") == "TW" && line.contains("done"); });
        m_daemon->stop();
        QVERIFY(snapshot && snapshot->value("ok", false));
        QVERIFY(cancelled);
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        // The three replies are judged only after the daemon runs again without a token. A failed
        // check leaves the function at once, and later tests send no token.
        QVERIFY(none && wrong && right);
        QCOMPARE(none->value("ok", true), false);
        QVERIFY(str(*none, "error").find("unauthorized") != std::string::npos);
        QCOMPARE(wrong->value("ok", true), false);
        QCOMPARE(right->value("ok", false), true);
    }

    void panesComeFromTmux()
    {
        const QString shell = spawnShell();
        QVERIFY(QRegularExpression(QStringLiteral("^%\\d+$")).match(shell).hasMatch());
        // A window name is taken literally, never as a tmux format that could run a command.
        const QString marker = QDir::homePath() + QStringLiteral("/format-ran");
        // In a tmux format, #(...) runs a shell command and #{pane_id} is replaced by a value. If
        // the name were expanded, the marker file would appear and the name would change.
        const std::string name = ("Build #(touch " + marker + ")#{pane_id}").toStdString();
        const json plain = request(QStringLiteral("spawn-plain-terminal"), {{"windowName", name}});
        QCOMPARE(plain["data"].value("ok", false), true);
        const std::string plainId = str(plain["data"], "paneId");

        const json list = request(QStringLiteral("list-panes"));
        QCOMPARE(list.value("ok", false), true);
        const json &panes = list["data"]["panes"];
        QVERIFY(panes.is_array());
        bool sawShell = false, sawPlain = false;
        for (const json &p : panes) {
            // These keys must be present as strings in the record of each pane, including panes
            // left by other tests.
            for (const char *key : {"paneId", "label", "sessionName", "windowId", "windowName", "paneTitle", "cwdBasename",
                                    "zav", "topicPreview"})
                QVERIFY2(p[key].is_string(), key);
            for (const char *key : {"windowIndex", "paneIndex", "paneWidth"})
                QVERIFY2(p[key].is_number_integer(), key);
            QVERIFY(p["registeredAt"].is_number());
            if (str(p, "paneId") == shell.toStdString()) {
                sawShell = true;
                QCOMPARE(str(p, "agentKind"), std::string("shell"));
                // A new shell starts in the home folder, so the last part of that path is
                // expected.
                QCOMPARE(str(p, "cwdBasename"), QDir(QDir::homePath()).dirName().toStdString());
                QVERIFY(p["paneWidth"].get<int>() > 0);
            }
            if (str(p, "paneId") == plainId) {
                sawPlain = true;
                QCOMPARE(str(p, "windowName"), name);
            }
        }
        QVERIFY(sawShell && sawPlain);
        // tmux runs format commands in the background, so a wrongly started touch gets some time
        // to create the file before its absence is checked.
        TestWait::run(300);
        QVERIFY(!QFileInfo::exists(marker));

        // The tool prints the same list.
        QByteArray out;
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("panes"), QStringLiteral("--json")}, &out), 0);
        const json printed = json::parse(out.constBegin(), out.constEnd(), nullptr, false);
        QVERIFY(printed.is_array());
        // Only the counts are compared, so no pane may be opened or closed between the list
        // request above and this run of the tool.
        QCOMPARE(printed.size(), panes.size());
    }

    void sendTypesTextAndSubmitsOnce()
    {
        const QString pane = spawnShell();
        QVERIFY(!pane.isEmpty());
        json reply = request(QStringLiteral("send"), {{"paneId", pane.toStdString()}, {"text", "echo sum-$((6*7))"}});
        QCOMPARE(reply["data"].value("ok", false), true);
        // The command line on screen contains sum-$((6*7)). The line sum-42 exists only once the
        // shell has run it.
        QVERIFY(waitForCapture(pane, QRegularExpression(QStringLiteral("^sum-42$"), QRegularExpression::MultilineOption))
                    .contains(QLatin1String("sum-42")));

        // An empty submit key types without running.
        reply = request(QStringLiteral("send"), {{"paneId", pane.toStdString()}, {"text", "echo typed-only"}, {"submitKey", ""}});
        QCOMPARE(reply["data"].value("ok", false), true);
        const QString typed = waitForCapture(pane, QRegularExpression(QStringLiteral("echo typed-only")));
        QVERIFY(typed.contains(QLatin1String("echo typed-only")));
        // Had the command run, its output would stand alone on a line. The anchored pattern does
        // not match the command line, which has "echo " in front.
        QVERIFY(!QRegularExpression(QStringLiteral("^typed-only$"), QRegularExpression::MultilineOption).match(typed).hasMatch());
        // Clears the typed text from the prompt, since the next send would otherwise be appended
        // to it.
        request(QStringLiteral("send-key"), {{"paneId", pane.toStdString()}, {"key", "C-u"}});

        // The same client request id twice is typed once.
        const json once{{"paneId", pane.toStdString()}, {"text", "echo once-$((1+1))"},
                        {"clientRequestId", "6F9619FF-8B86-D011-B42D-00C04FC964FF"}};
        QCOMPARE(request(QStringLiteral("send"), once)["data"].value("ok", false), true);
        // The repeat is answered with success like the first, so a client may retry after a lost
        // reply.
        QCOMPARE(request(QStringLiteral("send"), once)["data"].value("ok", false), true);
        // Serves as a marker: once done-4 is on screen, whatever the two sends before it typed is
        // there too, and the count below is final.
        request(QStringLiteral("send"), {{"paneId", pane.toStdString()}, {"text", "echo done-$((2+2))"}});
        const QString content = waitForCapture(pane, QRegularExpression(QStringLiteral("^done-4$"), QRegularExpression::MultilineOption));
        // Counts the command text, which appears once for each time it was typed. The output reads
        // once-2 and does not add to the count.
        QCOMPARE(content.count(QStringLiteral("echo once-$((1+1))")), 1);
        QCOMPARE(QRegularExpression(QStringLiteral("^once-2$"), QRegularExpression::MultilineOption).globalMatch(content).hasNext(), true);

        // Text with line breaks arrives whole.
        request(QStringLiteral("send"), {{"paneId", pane.toStdString()}, {"text", "echo first-line\necho second-$((3*3))"}});
        // second-9 comes from the second of the two lines, so its appearance shows that the text
        // after the line break was run as well.
        QVERIFY(waitForCapture(pane, QRegularExpression(QStringLiteral("^second-9$"), QRegularExpression::MultilineOption))
                    .contains(QLatin1String("first-line")));
    }

    void paneIdsAreCheckedBeforeUse_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("paneId");
        QTest::addColumn<QString>("error");
        // Each command gets the same four bad ids: no percent sign, a valid id with a tmux command
        // behind it, something that looks like an option, and a percent sign without a number.
        for (const char *command : {"capture", "send-key", "kill", "resize-window", "answer"}) {
            QTest::addRow("%s not an id", command) << command << "abc" << "invalid pane id";
            QTest::addRow("%s command text", command) << command << "%1;kill-server" << "invalid pane id";
            QTest::addRow("%s option", command) << command << "-a" << "invalid pane id";
            QTest::addRow("%s bare percent", command) << command << "%" << "invalid pane id";
        }
        // Here the id is well formed but names no pane, so it passes the check of its form and
        // fails at the lookup, with a different message.
        QTest::newRow("capture missing pane") << "capture" << "%99999" << "pane not found: %99999";
        QTest::newRow("send-key missing pane") << "send-key" << "%99999" << "pane not found: %99999";
    }

    void paneIdsAreCheckedBeforeUse()
    {
        QFETCH(QString, command);
        QFETCH(QString, paneId);
        QFETCH(QString, error);
        // Holds the fields of all the commands at once, "key" for send-key, "mode" for
        // resize-window and "choice" for answer, so that the pane id is the only thing left to
        // refuse.
        json args{{"paneId", paneId.toStdString()}, {"key", "Enter"}, {"mode", "auto"}, {"choice", 0}};
        const json reply = request(command, args);
        QCOMPARE(reply.value("ok", true), false);
        QVERIFY2(QString::fromStdString(str(reply, "error")).contains(error), reply.dump().c_str());
        // The server is still there.
        QVERIFY(!DaemonFixture::tmux({QStringLiteral("list-sessions")}).isEmpty());
    }

    void keysAndAnswersAreChecked()
    {
        const QString pane = spawnShell();
        // The key comes with a second tmux command after a semicolon. The request as a whole must
        // be refused, not just the part behind it.
        json reply = request(QStringLiteral("send-key"), {{"paneId", pane.toStdString()}, {"key", "Enter;kill-server"}});
        QCOMPARE(reply.value("ok", true), false);
        reply = request(QStringLiteral("send-key"), {{"paneId", pane.toStdString()}, {"key", "Escape"}});
        QCOMPARE(reply.value("ok", false), true);
        // "choice" has no default: without it the outer "ok" is false.
        reply = request(QStringLiteral("answer"), {{"paneId", pane.toStdString()}});
        QCOMPARE(reply.value("ok", true), false);
        reply = request(QStringLiteral("answer"), {{"paneId", pane.toStdString()}, {"choice", 1}});
        QCOMPARE(reply.value("ok", false), true);
        // Choices count from 0 while the pane receives the number counted from 1, so choice 1
        // shows up as 2.
        QVERIFY(waitForCapture(pane, QRegularExpression(QStringLiteral("2$"), QRegularExpression::MultilineOption)).contains(QLatin1Char('2')));
        // Unlike send-key above, send reports a bad submit key in "data" and not at the outer
        // level.
        reply = request(QStringLiteral("send"), {{"paneId", pane.toStdString()}, {"text", "x"}, {"submitKey", "Enter; rm"}});
        QCOMPARE(reply["data"].value("ok", true), false);
    }

    void watchSendsSnapshotsOnChange()
    {
        auto connection = client();
        RawControlClient &c = *connection;
        c.send({{"id", "W"}, {"zav", "watch"}, {"args", json::object()}});
        // The first snapshot comes without any change, so a new watcher knows the present state at
        // once.
        const auto first = c.waitFor(QStringLiteral("W"));
        QVERIFY(first);
        QCOMPARE(first->value("ok", false), true);
        QCOMPARE(str((*first)["event"], "type"), std::string("snapshot"));
        QVERIFY((*first)["event"]["panes"].is_array());

        // Spawned through a request of its own, so the news has to reach the watching connection
        // by way of the daemon.
        const std::string added = spawnShell().toStdString();
        // Snapshots sent before the new pane is listed may come first, so it waits for one that
        // contains the pane.
        const auto changed = c.waitUntil([&](const json &line) {
            if (str(line, "id") != "W")
                return false;
            for (const json &p : line["event"]["panes"])
                if (str(p, "paneId") == added)
                    return true;
            return false;
        });
        QVERIFY(changed);

        // A cancel repeats the id of the stream it ends; the final line with "done" arrives under
        // that same id.
        c.sendRaw(R"({"id":"W","zav":"cancel"})" "\n");
        const auto done = c.waitUntil([](const json &line) { return str(line, "id") == "W" && line.value("done", false); });
        QVERIFY(done);
    }

    void terminalAttachStreamsAndTakesInput()
    {
        const QString pane = spawnShell();
        auto connection = client();
        RawControlClient &c = *connection;
        c.send({{"id", "ATT"}, {"zav", "terminal-attach"},
                {"args", {{"paneId", pane.toStdString()}, {"mode", "takeover"}, {"force", true}, {"open", true},
                          {"cols", 100}, {"rows", 30}, {"historyLimit", 100}}}});
        // An attach opens with three frames in a fixed order: ready, history, end of history.
        // Input is sent only after them here, so output cannot get mixed into these checks.
        QList<QByteArray> frames;
        for (int i = 0; i < 3; ++i) {
            const auto line = c.waitFor(QStringLiteral("ATT"));
            QVERIFY(line);
            QCOMPARE(line->value("ok", false), true);
            frames << RawControlClient::frameOf(*line);
        }
        QCOMPARE(int(frames[0].at(0)), 4);  // ready
        // The first byte is the type, so the JSON starts at the second.
        const json ready = json::parse(frames[0].mid(1).toStdString());
        QCOMPARE(str(ready, "paneId"), pane.toStdString());
        QCOMPARE(ready["cols"].get<int>(), 100);
        QCOMPARE(ready["rows"].get<int>(), 30);
        QCOMPARE(str(ready, "mode"), std::string("takeover"));
        QCOMPARE(int(frames[1].at(0)), 10);  // history
        // 30 rows are joined by 29 line breaks, with none after the last row.
        QCOMPARE(frames[1].count("\r\n"), 29);  // the 30 rows of the screen
        QCOMPARE(int(frames[2].at(0)), 11);  // end of history

        // The session id is "local-" followed by the id of the attach request. The frame travels
        // as base64, since it may hold bytes that JSON text cannot carry.
        const auto input = [&](const QByteArray &frame) {
            c.send({{"id", "IN"}, {"zav", "terminal-input"},
                    {"args", {{"sessionId", "local-ATT"}, {"data", frame.toBase64().toStdString()}}}});
        };
        // The type byte stands in a literal of its own: in "\x01echo" the letters e and c are
        // hexadecimal digits and would be read as part of the escape.
        input(QByteArray("\x01") + "echo attach-$((5*5))\r");
        const auto output = c.waitUntil([](const json &line) {
            const QByteArray f = RawControlClient::frameOf(line);
            return str(line, "id") == "ATT" && f.startsWith('\x03') && f.contains("attach-25\r\n");
        });
        QVERIFY(output);

        // Type 2, then two 16-bit numbers with the high byte first: 0x0050 is 80 and 0x0018 is 24.
        // The length 5 is given because the zero bytes would otherwise end the string early.
        input(QByteArray("\x02\x00\x50\x00\x18", 5));  // resize to 80 x 24
        const auto geometry = c.waitUntil([](const json &line) { return RawControlClient::frameOf(line).startsWith('\x09'); });
        QVERIFY(geometry);
        // The daemon reports the new size in the same four-byte layout, after a type byte of 9.
        QCOMPARE(RawControlClient::frameOf(*geometry).mid(1, 4), QByteArray("\x00\x50\x00\x18", 4));

        input(QByteArray("\x08"));  // ping
        // A ping of type 8 is answered by a frame of type 15, which is 0x0f.
        QVERIFY(c.waitUntil([](const json &line) { return RawControlClient::frameOf(line).startsWith('\x0f'); }));

        // Input for a session that does not exist is refused.
        c.send({{"id", "BAD"}, {"zav", "terminal-input"},
                {"args", {{"sessionId", "local-NOPE"}, {"data", QByteArray("\x01x").toBase64().toStdString()}}}});
        const auto refused = c.waitFor(QStringLiteral("BAD"));
        QVERIFY(refused);
        QCOMPARE(refused->value("ok", true), false);
        QVERIFY(str(*refused, "error").find("terminal channel is disconnected") != std::string::npos);

        // Closing the pane ends the stream with an exit frame, then the final line.
        QCOMPARE(request(QStringLiteral("kill"), {{"paneId", pane.toStdString()}}).value("ok", false), true);
        // Output frames may still arrive before the exit frame, so the wait goes by type and not
        // by position.
        const auto exit = c.waitUntil([](const json &line) { return RawControlClient::frameOf(line).startsWith('\x05'); });
        QVERIFY(exit);
        QCOMPARE(str(json::parse(RawControlClient::frameOf(*exit).mid(1).toStdString()), "reason"), std::string("pane_closed"));
        QVERIFY(c.waitUntil([](const json &line) { return str(line, "id") == "ATT" && line.value("done", false); }));
    }

    // Keys a client sends right behind its attach request, while the daemon
    // still starts the pane's control client, reach the pane in order.
    void inputSentWithTheAttachReachesThePane()
    {
        const QString pane = spawnShell();
        auto connection = client();
        RawControlClient &c = *connection;
        // One write: the daemon reads the keys before its control client for the pane runs.
        QByteArray lines = json({{"id", "EARLY"}, {"zav", "terminal-attach"},
                                 {"args", {{"paneId", pane.toStdString()}, {"mode", "takeover"}, {"cols", 100}, {"rows", 30}}}})
                               .dump()
                               .c_str();
        lines += '\n';
        // The command is split into three frames whose order matters: early-42 can appear only if
        // all of them arrive, and in this sequence.
        for (const char *part : {"echo early-", "$((6*7))", "\r"}) {
            // The session id can be written before any reply has come, since it follows from the
            // attach request's own id.
            lines += json({{"id", "IN"}, {"zav", "terminal-input"},
                           {"args", {{"sessionId", "local-EARLY"},
                                     {"data", (QByteArray("\x01") + part).toBase64().toStdString()}}}})
                         .dump()
                         .c_str();
            lines += '\n';
        }
        // Everything goes out in one piece and no reply is awaited, so the keys cannot be held
        // back until the attach is ready.
        c.sendRaw(lines);
        const QRegularExpression answer(QStringLiteral("^early-42$"), QRegularExpression::MultilineOption);
        const QString screen = waitForCapture(pane, answer);
        // On a timeout the text last seen on the pane is printed, which shows how far the keys
        // got.
        QVERIFY2(screen.contains(answer), qPrintable(screen));
    }

    void stopsCleanlyWithOpenStreams()
    {
        const QString pane = spawnShell();
        auto watchConnection = client();
        watchConnection->send({{"id", "SW"}, {"zav", "watch"}, {"args", json::object()}});
        // Waiting for the first line of each stream makes sure that both are really open when the
        // daemon is told to stop.
        QVERIFY(watchConnection->waitFor(QStringLiteral("SW")));
        auto attachConnection = client();
        attachConnection->send({{"id", "SA"}, {"zav", "terminal-attach"},
                                {"args", {{"paneId", pane.toStdString()}, {"mode", "takeover"}, {"force", true}, {"open", true}}}});
        QVERIFY(attachConnection->waitFor(QStringLiteral("SA")));
        QVERIFY2(m_daemon->stop(), qPrintable(m_daemon->log()));
        // An orderly stop removes the socket file, so a client finds no path to a daemon that is
        // gone.
        QVERIFY(!QFileInfo::exists(DaemonFixture::socketPath()));
        // The panes outlive the daemon, and the next daemon serves them again.
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        QCOMPARE(request(QStringLiteral("capture"), {{"paneId", pane.toStdString()}}).value("ok", false), true);
    }

    void terminalAttachRefusesUnknownPane()
    {
        auto connection = client();
        RawControlClient &c = *connection;
        c.send({{"id", "ATT2"}, {"zav", "terminal-attach"},
                {"args", {{"paneId", "%99999"}, {"mode", "takeover"}, {"force", true}, {"open", false}}}});
        const auto line = c.waitFor(QStringLiteral("ATT2"));
        QVERIFY(line);
        // An attach that never began is answered by a single error line. There is no "done" line
        // after it, so a client must treat the error itself as the end.
        QCOMPARE(line->value("ok", true), false);
        QVERIFY(!line->contains("done"));
        QVERIFY(str(*line, "error").find("pane not found") != std::string::npos);
    }

    void sendImageWritesPrivateFilesAndTypesTheirPaths()
    {
        const QString pane = spawnShell();
        // The 8 bytes of a PNG header and 19 bytes of text make 27. The content is no real image,
        // so the daemon has to pass the bytes on as they are.
        const QByteArray bytes("\x89PNG\r\n\x1a\nnot really an image", 27);
        json reply = request(QStringLiteral("send-image"),
                             {{"paneId", pane.toStdString()},
                              {"images", json::array({{{"base64", bytes.toBase64().toStdString()}, {"ext", "png"}}})},
                              {"text", "echo"}});
        QCOMPARE(reply["data"].value("ok", false), true);
        const json paths = reply["data"]["paths"];
        QCOMPARE(paths.size(), size_t(1));
        // The reply names the file that the daemon wrote, and the checks below read that very file
        // back.
        const QString path = QString::fromStdString(paths[0].get<std::string>());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(fileMode(QFileInfo(path).path()), 0700);
        QVERIFY(path.startsWith(qEnvironmentVariable("VORLIX_HOME")));
        // The path is typed behind the text "echo", so it ends a line. It is escaped because its
        // dots would otherwise match any character.
        QVERIFY(waitForCapture(pane, QRegularExpression(QRegularExpression::escape(path) + QStringLiteral("$"),
                                                        QRegularExpression::MultilineOption))
                    .contains(path));

        // One image has broken base64; the other two have valid data but an extension that is not
        // an image type or that would lead out of the folder.
        for (const json &image : {json{{"base64", "%%%not base64"}, {"ext", "png"}}, json{{"base64", "aGVsbG8="}, {"ext", "sh"}},
                                  json{{"base64", "aGVsbG8="}, {"ext", "../x"}}}) {
            reply = request(QStringLiteral("send-image"),
                            {{"paneId", pane.toStdString()}, {"images", json::array({image})}, {"text", ""}});
            // The request is well formed, so the outer "ok" stays true and the refusal stands in
            // "data".
            QCOMPARE(reply.value("ok", false), true);
            QCOMPARE(reply["data"].value("ok", true), false);
        }
    }

    void resizeWindowModes()
    {
        const QString pane = spawnShell();
        // Only the width is given; a manual resize works without "rows".
        json reply = request(QStringLiteral("resize-window"), {{"paneId", pane.toStdString()}, {"mode", "manual"}, {"cols", 90}});
        QCOMPARE(reply["data"].value("ok", false), true);
        QCOMPARE(reply["data"]["cols"].get<int>(), 90);
        QCOMPARE(str(reply["data"], "mode"), std::string("manual"));
        reply = request(QStringLiteral("resize-window"), {{"paneId", pane.toStdString()}, {"mode", "auto"}});
        QCOMPARE(reply["data"].value("ok", false), true);
        QCOMPARE(str(reply["data"], "mode"), std::string("auto"));
        // Zero columns is refused in "data", like other actions that fail.
        reply = request(QStringLiteral("resize-window"), {{"paneId", pane.toStdString()}, {"mode", "manual"}, {"cols", 0}});
        QCOMPARE(reply["data"].value("ok", true), false);
    }

    void daemonFactsAndSettings()
    {
        const QString pane = spawnShell();
        json reply = request(QStringLiteral("attach-info"), {{"paneId", pane.toStdString()}});
        QCOMPARE(reply["data"].value("ok", false), true);
        // These arguments let a client run tmux itself against the daemon's private server instead
        // of the user's default one.
        QVERIFY(reply["data"]["socketArgs"] == json::array({"-S", DaemonFixture::tmuxSocket().toStdString()}));
        QVERIFY(QFileInfo(QString::fromStdString(str(reply["data"], "tmuxBin"))).isExecutable());
        QCOMPARE(str(reply["data"], "session"), std::string("vorlix"));
        // A missing pane is reported in "data" here, whereas capture refuses the whole request for
        // it.
        QCOMPARE(request(QStringLiteral("attach-info"), {{"paneId", "%99999"}})["data"].value("ok", true), false);

        reply = request(QStringLiteral("tmux-source-list"));
        QCOMPARE(str(reply["data"], "current"), std::string("vorlix"));
        QVERIFY(reply["data"]["candidates"][0]["sessionCount"].get<int>() >= 1);
        QCOMPARE(request(QStringLiteral("tmux-source-set"), {{"value", "vorlix"}})["data"].value("ok", false), true);
        // A server that does not run falls back to the daemon's own; anything else is refused.
        reply = request(QStringLiteral("tmux-source-set"), {{"value", "named:vorlix-peer-test-no-such-server"}});
        QCOMPARE(reply["data"].value("ok", false), true);
        // The fallback counts as success, so a client has to look at "fellBack" and "current" to
        // learn which server is in use.
        QCOMPARE(reply["data"].value("fellBack", false), true);
        QCOMPARE(str(reply["data"], "current"), std::string("vorlix"));
        reply = request(QStringLiteral("tmux-source-set"), {{"value", "elsewhere"}});
        QCOMPARE(reply["data"].value("ok", true), false);
        QVERIFY(reply["data"]["error"].is_string());

        reply = request(QStringLiteral("crew"), {{"action", "models"}});
        QVERIFY(reply["data"]["catalog"]["kinds"].is_object());
        // A project without a team: the refusal is in the reply's data.
        QCOMPARE(request(QStringLiteral("crew"), {{"action", "disband"}, {"project", "p"}})["data"].value("ok", true), false);
        // An action the command does not know is refused at the outer level, unlike the known
        // action above that fails for lack of a team.
        QCOMPARE(request(QStringLiteral("crew"), {{"action", "unknown"}}).value("ok", true), false);

        reply = request(QStringLiteral("self-vouch"),
                        {{"deviceId", "d"}, {"requestId", "r"}, {"userId", 42.0}, {"deviceName", ""}});
        // A complete request is accepted but not approved. The one below lacks required fields and
        // is refused outright.
        QCOMPARE(reply["data"].value("approved", true), false);
        QCOMPARE(request(QStringLiteral("self-vouch"), {{"deviceId", "d"}}).value("ok", true), false);
    }
};

VORLIX_TEST_MAIN_CORE(DaemonProtocolTest)
#include "DaemonProtocolTest.moc"
