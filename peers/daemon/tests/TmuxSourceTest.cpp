// Which tmux server the daemon mirrors, over real tmux servers of the user's
// in the test's tmux socket folder (TMUX_TMPDIR in the temporary home): the
// servers that run are listed with their sessions; the one chosen is what the
// pane list, capture, typing, attaches, window sizes and the pane watch read,
// also after a restart; a server that is gone or a socket that is not the
// user's own falls back to the daemon's own server, and a team of that server
// never reaches the user's panes that happen to bear its panes' ids.
#include "support/DaemonFixture.h"
#include "support/DaemonRequests.h"
#include "support/DaemonTestFiles.h"
#include "support/RawControlClient.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/TestReaper.h"
#include "support/TestTime.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using nlohmann::json;

class TmuxSourceTest : public QObject {
    Q_OBJECT

    static json request(const QString &zav, const json &args = json::object())
    {
        return DaemonRequests::request(zav, args);
    }

    static std::string str(const json &j, const char *key)
    {
        return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
    }

    static QString folder() { return TempHome::current()->tmuxSocketFolder(); }

    // tmux as the user runs it: the default server, or `-L socket`.
    static ProcessResult userTmux(const QString &socket, const QStringList &args)
    {
        ProcessRequest run;
        run.program = QStandardPaths::findExecutable(QStringLiteral("tmux"));
        run.arguments = (socket == QLatin1String("default") ? QStringList() : QStringList{QStringLiteral("-L"), socket}) + args;
        run.timeout = std::chrono::seconds(10);
        return SystemProcessRunner::shared().run(run);
    }

    static QString userTmuxText(const QString &socket, const QStringList &args)
    {
        return QString::fromUtf8(userTmux(socket, args).standardOutput).trimmed();
    }

    // A new detached 80x24 session on the user's server; its pane id.
    static QString newSession(const QString &socket, const QString &name)
    {
        return userTmuxText(socket, {QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"), QStringLiteral("80"),
                                     QStringLiteral("-y"), QStringLiteral("24"), QStringLiteral("-s"), name, QStringLiteral("-P"),
                                     QStringLiteral("-F"), QStringLiteral("#{pane_id}")});
    }

    // Ends the server on the socket at `path` (by default the user's server
    // `socket`) and waits until its process is gone.
    static void killUserServer(const QString &socket, const QString &path = {})
    {
        ProcessRequest run;
        run.program = QStandardPaths::findExecutable(QStringLiteral("tmux"));
        run.timeout = std::chrono::seconds(10);
        const QString at = path.isEmpty() ? folder() + QLatin1Char('/') + socket : path;
        run.arguments = {QStringLiteral("-S"), at, QStringLiteral("list-sessions"), QStringLiteral("-F"), QStringLiteral("#{pid}")};
        const qint64 pid = SystemProcessRunner::shared().run(run).standardOutput.split('\n').value(0).toLongLong();
        run.arguments = {QStringLiteral("-S"), at, QStringLiteral("kill-server")};
        SystemProcessRunner::shared().run(run);
        QDeadlineTimer deadline(TestTime::ms(10000));
        while (pid > 0 && ::kill(pid_t(pid), 0) == 0 && !deadline.hasExpired()) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (stat.open(QIODevice::ReadOnly)) {
                const QByteArray line = stat.readAll();
                if (line.mid(line.lastIndexOf(')') + 2, 1) == "Z")
                    break;
            }
            QThread::msleep(10);
        }
    }

    // The candidates the daemon lists, "value=sessions" in its order.
    static QStringList candidates(std::string *current = nullptr)
    {
        const json reply = request(QStringLiteral("tmux-source-list")).value("data", json::object());
        QStringList out;
        for (const json &candidate : reply.value("candidates", json::array()))
            out << QStringLiteral("%1=%2").arg(QString::fromStdString(str(candidate, "value")))
                       .arg(candidate.value("sessionCount", -1));
        if (current)
            *current = str(reply, "current");
        return out;
    }

    static json choose(const QString &value)
    {
        return request(QStringLiteral("tmux-source-set"), {{"value", value.toStdString()}})["data"];
    }

    // The session names of the panes the daemon lists, sorted.
    static QStringList listedSessions()
    {
        QStringList names;
        const json panes = request(QStringLiteral("list-panes")).value("data", json::object()).value("panes", json::array());
        for (const json &pane : panes)
            names << QString::fromStdString(str(pane, "sessionName"));
        names.sort();
        names.removeDuplicates();
        return names;
    }

    static QStringList userPaneIds()
    {
        return userTmuxText(QStringLiteral("default"), {QStringLiteral("list-panes"), QStringLiteral("-a"), QStringLiteral("-F"),
                                                        QStringLiteral("#{pane_id}")})
            .split(QLatin1Char('\n'));
    }

    static int sessionCount(const QString &socket)
    {
        return int(userTmuxText(socket, {QStringLiteral("list-sessions"), QStringLiteral("-F"), QStringLiteral("#{session_id}")})
                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                       .size());
    }

    std::unique_ptr<TestReaper> m_reaper;
    std::unique_ptr<DaemonFixture> m_daemon;
    QString m_work;  // the first pane of the user's session "work"

    // The user's servers as each test starts: the default one with "work"
    // and "play", "side" with "notes"; the daemon's own with "own".
    void userServersRun()
    {
        if (sessionCount(QStringLiteral("default")) != 2) {
            killUserServer(QStringLiteral("default"));
            m_work = newSession(QStringLiteral("default"), QStringLiteral("work"));
            newSession(QStringLiteral("default"), QStringLiteral("play"));
        }
        if (sessionCount(QStringLiteral("side")) != 1) {
            killUserServer(QStringLiteral("side"));
            newSession(QStringLiteral("side"), QStringLiteral("notes"));
        }
        QCOMPARE(sessionCount(QStringLiteral("default")), 2);
        QCOMPARE(sessionCount(QStringLiteral("side")), 1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        QVERIFY(qEnvironmentVariable("TMUX_TMPDIR").startsWith(TempHome::current()->root()));
        const QString tmux = QStandardPaths::findExecutable(QStringLiteral("tmux"));
        QList<QStringList> cleanUp;
        for (const QString &name : {QStringLiteral("default"), QStringLiteral("side"), QStringLiteral("theirs"),
                                    QStringLiteral("side-moved")})
            cleanUp.append({tmux, QStringLiteral("-S"), folder() + QLatin1Char('/') + name, QStringLiteral("kill-server")});
        m_reaper = std::make_unique<TestReaper>(cleanUp);
        m_daemon = std::make_unique<DaemonFixture>();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        QVERIFY(DaemonFixture::tmuxRun({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
                                        QStringLiteral("own")}).succeeded());
    }

    void init()
    {
        // A test that failed while its daemon was stopped leaves it so.
        if (!m_daemon->isRunning())
            QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        userServersRun();
        QCOMPARE(choose(QStringLiteral("vorlix")).value("ok", false), true);
    }

    void cleanupTestCase()
    {
        m_daemon.reset();
        for (const QString &name : {QStringLiteral("default"), QStringLiteral("side")})
            killUserServer(name);
    }

    // The daemon's own server first, then the user's default server and
    // their named one with their session counts; a file that is no socket
    // and the daemon's own socket are not among them.
    void listsTheUsersServersWithTheirSessions()
    {
        QFile(folder() + QStringLiteral("/not-a-socket")).open(QIODevice::WriteOnly);
        std::string current;
        QCOMPARE(candidates(&current), (QStringList{QStringLiteral("vorlix=1"), QStringLiteral("default=2"),
                                                    QStringLiteral("named:side=1")}));
        QCOMPARE(current, std::string("vorlix"));
        QFile::remove(folder() + QStringLiteral("/not-a-socket"));
        const json reply = request(QStringLiteral("tmux-source-list"));
        QCOMPARE(str(reply["data"]["candidates"][1], "label"), std::string("My own tmux"));
        QCOMPARE(str(reply["data"]["candidates"][2], "label"), std::string("side"));
    }

    // Chosen, the user's default server is what every command reads and
    // drives (the pane watch, the pane list, typing, keys, answers, window
    // sizes, attaches), at once; nothing is created on it, and the daemon's
    // own server is left as it was.
    void theChosenServerIsReadAndDriven()
    {
        auto watch = std::make_unique<RawControlClient>();
        QVERIFY(watch->connect(DaemonFixture::socketPath()));
        watch->send({{"id", "W"}, {"zav", "watch"}, {"args", json::object()}});
        QVERIFY(watch->waitUntil([](const json &line) { return line.dump().find("\"own\"") != std::string::npos; }));

        const json chosen = choose(QStringLiteral("default"));
        QCOMPARE(chosen.value("ok", false), true);
        QCOMPARE(str(chosen, "current"), std::string("default"));
        QCOMPARE(str(chosen, "applied"), std::string("default"));
        QCOMPARE(chosen.value("fellBack", true), false);
        std::string current;
        candidates(&current);
        QCOMPARE(current, std::string("default"));

        // The pane watch sends the user's panes without waiting for its next poll.
        QVERIFY(watch->waitUntil([](const json &line) { return line.dump().find("\"work\"") != std::string::npos; }));
        QCOMPARE(listedSessions(), (QStringList{QStringLiteral("play"), QStringLiteral("work")}));

        // Typing and keys reach the user's pane, and its screen is read from there.
        const std::string pane = m_work.toStdString();
        QCOMPARE(request(QStringLiteral("send"), {{"paneId", pane}, {"text", "echo mirrored-$((6*7))"}})["data"].value("ok", false),
                 true);
        const QString screen = DaemonRequests::captureUntil(m_work, QRegularExpression(QStringLiteral("^mirrored-42$"),
                                                                                      QRegularExpression::MultilineOption));
        QVERIFY2(screen.contains(QStringLiteral("mirrored-42")), qPrintable(screen));
        QVERIFY(userTmuxText(QStringLiteral("default"), {QStringLiteral("capture-pane"), QStringLiteral("-p"),
                                                         QStringLiteral("-t"), m_work})
                    .contains(QStringLiteral("mirrored-42")));

        // The window size is set on the user's window.
        const json resized = request(QStringLiteral("resize-window"), {{"paneId", pane}, {"mode", "manual"}, {"cols", 91}});
        QCOMPARE(resized["data"].value("ok", false), true);
        QCOMPARE(userTmuxText(QStringLiteral("default"), {QStringLiteral("display-message"), QStringLiteral("-p"),
                                                          QStringLiteral("-t"), m_work, QStringLiteral("#{window_width}")}),
                 QStringLiteral("91"));
        QCOMPARE(request(QStringLiteral("resize-window"), {{"paneId", pane}, {"mode", "auto"}})["data"].value("ok", false), true);

        // Attached terminals read the user's server.
        const json info = request(QStringLiteral("attach-info"), {{"paneId", pane}})["data"];
        QVERIFY(info["socketArgs"] == json::array({"-S", (folder() + QStringLiteral("/default")).toStdString()}));
        QCOMPARE(str(info, "session"), std::string("work"));
        RawControlClient attach;
        QVERIFY(attach.connect(DaemonFixture::socketPath()));
        attach.send({{"id", "A"}, {"zav", "terminal-attach"},
                     {"args", {{"paneId", pane}, {"mode", "takeover"}, {"open", true}, {"historyLimit", 100}}}});
        const auto ready = attach.waitFor(QStringLiteral("A"));
        QVERIFY(ready && ready->value("ok", false));
        QCOMPARE(str(json::parse(RawControlClient::frameOf(*ready).mid(1).toStdString()), "paneId"), pane);
        const auto history = attach.waitFor(QStringLiteral("A"));
        QVERIFY(history);
        QVERIFY2(RawControlClient::frameOf(*history).contains("mirrored-42"), history->dump().c_str());
        QCOMPARE(request(QStringLiteral("send-key"), {{"paneId", pane}, {"key", "C-u"}})["data"].value("ok", false), true);
        // An answer picks its option by number in the user's pane.
        QCOMPARE(request(QStringLiteral("answer"), {{"paneId", pane}, {"choice", 6}})["data"].value("ok", false), true);
        const QString answered = DaemonRequests::captureUntil(m_work, QRegularExpression(QStringLiteral("7$")));
        QVERIFY2(answered.trimmed().endsWith(QLatin1Char('7')), qPrintable(answered));
        request(QStringLiteral("send-key"), {{"paneId", pane}, {"key", "C-u"}});

        // Nothing was made on the user's server, and the daemon's own is untouched.
        QCOMPARE(sessionCount(QStringLiteral("default")), 2);
        QCOMPARE(DaemonFixture::tmux({QStringLiteral("list-sessions"), QStringLiteral("-F"), QStringLiteral("#{session_name}")})
                     .trimmed(),
                 QByteArray("own"));
    }

    // An attach to a pane of the server mirrored before ends with the word
    // to attach again as the source switches.
    void anAttachOfTheServerBeforeIsEndedForAFreshOne()
    {
        const QString own = QString::fromUtf8(
            DaemonFixture::tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), QStringLiteral("own"),
                                 QStringLiteral("#{pane_id}")})
                .trimmed());
        RawControlClient attach;
        QVERIFY(attach.connect(DaemonFixture::socketPath()));
        attach.send({{"id", "B"}, {"zav", "terminal-attach"}, {"args", {{"paneId", own.toStdString()}, {"mode", "takeover"}}}});
        QVERIFY(attach.waitFor(QStringLiteral("B")));
        QCOMPARE(choose(QStringLiteral("default")).value("ok", false), true);
        const auto exit = attach.waitUntil([](const json &line) { return RawControlClient::frameOf(line).startsWith('\x05'); });
        QVERIFY(exit);
        QCOMPARE(str(json::parse(RawControlClient::frameOf(*exit).mid(1).toStdString()), "reason"), std::string("peer_exited_retry"));
    }

    // The choice is kept in the daemon's folder, readable by the user alone,
    // and the next daemon mirrors that server again.
    void theChoiceOutlivesARestart()
    {
        QCOMPARE(str(choose(QStringLiteral("named:side")), "current"), std::string("named:side"));
        QVERIFY2(m_daemon->stop(), qPrintable(m_daemon->log()));
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        std::string current;
        candidates(&current);
        QCOMPARE(current, std::string("named:side"));
        QCOMPARE(listedSessions(), QStringList{QStringLiteral("notes")});
        QCOMPARE(fileMode(vorlixHome() + QStringLiteral("/daemon/tmux-source.json")), 0600);
    }

    // The chosen server ended: nothing is read from it, it is no longer
    // listed, and choosing it again falls back to the daemon's own server.
    void aServerThatIsGoneFallsBack()
    {
        QCOMPARE(str(choose(QStringLiteral("default")), "current"), std::string("default"));
        killUserServer(QStringLiteral("default"));
        QCOMPARE(listedSessions(), QStringList());
        QVERIFY(!candidates().join(u' ').contains(QStringLiteral("default")));

        const json again = choose(QStringLiteral("default"));
        QCOMPARE(again.value("ok", false), true);
        QCOMPARE(again.value("fellBack", false), true);
        QCOMPARE(str(again, "current"), std::string("vorlix"));
        QCOMPARE(listedSessions(), QStringList{QStringLiteral("own")});
    }

    // A socket that is not the user's own is neither listed nor read:
    // choosing it falls back to the daemon's own server.
    void aSocketNotTheUsersIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::newRow("a link to the user's server") << "link" << "named:alias";
        QTest::newRow("another user's socket") << "owner" << "named:theirs";
        QTest::newRow("a socket folder others may enter") << "folder" << "default";
    }
    void aSocketNotTheUsersIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        const QString socket = folder() + QLatin1Char('/') + value.section(QLatin1Char(':'), -1);
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(folder() + QStringLiteral("/default"), socket));
        } else if (kind == QLatin1String("owner")) {
            if (::geteuid() != 0)
                QSKIP("handing a socket to another user takes root");
            QVERIFY(!newSession(QStringLiteral("theirs"), QStringLiteral("theirs")).isEmpty());
            QCOMPARE(::lchown(QFile::encodeName(socket).constData(), 65534, 65534), 0);
        } else {
            QCOMPARE(::chmod(QFile::encodeName(folder()).constData(), 0705), 0);
        }
        const auto restore = qScopeGuard([&] {
            ::chmod(QFile::encodeName(folder()).constData(), 0700);
            if (kind == QLatin1String("owner")) {
                ::lchown(QFile::encodeName(socket).constData(), ::getuid(), ::getgid());
                killUserServer(QStringLiteral("theirs"));
            }
            if (kind == QLatin1String("link"))
                QFile::remove(socket);
        });

        QVERIFY2(!candidates().join(u' ').contains(value + QLatin1Char('=')), qPrintable(candidates().join(u' ')));
        const json chosen = choose(value);
        QCOMPARE(chosen.value("ok", false), true);
        QCOMPARE(chosen.value("fellBack", false), true);
        QCOMPARE(str(chosen, "current"), std::string("vorlix"));
        QCOMPARE(listedSessions(), QStringList{QStringLiteral("own")});
    }

    // A chosen socket replaced by a link afterwards is not followed: the
    // daemon reads its own server from then on.
    void aChosenSocketThatBecomesALinkIsDropped()
    {
        QCOMPARE(str(choose(QStringLiteral("named:side")), "current"), std::string("named:side"));
        QCOMPARE(listedSessions(), QStringList{QStringLiteral("notes")});
        const QString side = folder() + QStringLiteral("/side");
        const QString moved = folder() + QStringLiteral("/side-moved");
        QVERIFY(QFile::rename(side, moved));
        QVERIFY(QFile::link(moved, side));
        const auto restore = qScopeGuard([&] {
            QFile::remove(side);
            killUserServer(QStringLiteral("side-moved"), moved);
        });
        QCOMPARE(listedSessions(), QStringList{QStringLiteral("own")});
        std::string current;
        candidates(&current);
        QCOMPARE(current, std::string("vorlix"));
    }

    // The user's window's own "window-size" option, empty when it has none.
    QString windowSizeOption() const
    {
        return userTmuxText(QStringLiteral("default"), {QStringLiteral("show-options"), QStringLiteral("-w"), QStringLiteral("-v"),
                                                        QStringLiteral("-t"), m_work, QStringLiteral("window-size")});
    }

    // Sizing a window of the user's server (an attach's size, a width the
    // app holds) leaves its "window-size" option at "manual"; when the
    // daemon's use of the window ends, however it ends, the window has its
    // own value again: none, the one it had, or the one the user set since.
    void theUsersWindowGetsItsSizeOptionBack_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("userSetsIt");
        QTest::addColumn<QString>("end");
        const QStringList ends{QStringLiteral("attach closed"), QStringLiteral("width handed back"),
                               QStringLiteral("source switched"), QStringLiteral("daemon stopped"),
                               QStringLiteral("daemon killed")};
        for (const QString &end : ends) {
            QTest::addRow("no value of its own, %s", qPrintable(end)) << QString() << false << end;
            QTest::addRow("largest, %s", qPrintable(end)) << QStringLiteral("largest") << false << end;
            QTest::addRow("set by the user meanwhile, %s", qPrintable(end)) << QString() << true << end;
        }
    }
    void theUsersWindowGetsItsSizeOptionBack()
    {
        QFETCH(QString, before);
        QFETCH(bool, userSetsIt);
        QFETCH(QString, end);
        const QString keptFile = vorlixHome() + QStringLiteral("/daemon/window-size.json");
        QStringList setBefore{QStringLiteral("set-option"), QStringLiteral("-w"), QStringLiteral("-t"), m_work,
                              QStringLiteral("window-size")};
        if (before.isEmpty())
            setBefore.insert(2, QStringLiteral("-u"));
        else
            setBefore << before;
        QVERIFY(userTmux(QStringLiteral("default"), setBefore).succeeded());
        QCOMPARE(windowSizeOption(), before);
        QCOMPARE(str(choose(QStringLiteral("default")), "current"), std::string("default"));

        const std::string pane = m_work.toStdString();
        auto attach = std::make_unique<RawControlClient>();
        if (end != QLatin1String("width handed back")) {
            QVERIFY(attach->connect(DaemonFixture::socketPath()));
            attach->send({{"id", "S"}, {"zav", "terminal-attach"},
                          {"args", {{"paneId", pane}, {"mode", "takeover"}, {"cols", 97}, {"rows", 31}}}});
            const auto ready = attach->waitFor(QStringLiteral("S"));
            QVERIFY(ready && ready->value("ok", false));
        }
        if (end != QLatin1String("attach closed")) {
            const json held = request(QStringLiteral("resize-window"), {{"paneId", pane}, {"mode", "manual"}, {"cols", 91}});
            QCOMPARE(held["data"].value("ok", false), true);
        }
        QCOMPARE(windowSizeOption(), QStringLiteral("manual"));
        QCOMPARE(fileMode(keptFile), 0600);
        QString expected = before;
        if (userSetsIt) {
            QVERIFY(userTmux(QStringLiteral("default"), {QStringLiteral("set-option"), QStringLiteral("-w"), QStringLiteral("-t"),
                                                         m_work, QStringLiteral("window-size"), QStringLiteral("smallest")})
                        .succeeded());
            expected = QStringLiteral("smallest");
        }

        if (end == QLatin1String("attach closed")) {
            attach.reset();
        } else if (end == QLatin1String("width handed back")) {
            QCOMPARE(request(QStringLiteral("resize-window"), {{"paneId", pane}, {"mode", "auto"}})["data"].value("ok", false),
                     true);
        } else if (end == QLatin1String("source switched")) {
            QCOMPARE(str(choose(QStringLiteral("vorlix")), "current"), std::string("vorlix"));
        } else if (end == QLatin1String("daemon stopped")) {
            QVERIFY2(m_daemon->stop(), qPrintable(m_daemon->log()));
            QCOMPARE(windowSizeOption(), expected);
            QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        } else {
            QCOMPARE(::kill(pid_t(m_daemon->pid()), SIGKILL), 0);
            m_daemon->stop();
            QCOMPARE(windowSizeOption(), userSetsIt ? expected : QStringLiteral("manual"));
            QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
            QCOMPARE(windowSizeOption(), expected);
        }
        QTRY_COMPARE_WITH_TIMEOUT(windowSizeOption(), expected, TestTime::ms(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(keptFile), TestTime::ms(5000));
    }

    // A team made on the daemon's own server, disbanded while the user's
    // server is mirrored, kills none of the user's panes that bear its panes'
    // ids, and its task is not shown on them.
    void aTeamNeverReachesTheUsersPanesOfTheSameIds()
    {
        const json made = request(QStringLiteral("crew"), {{"action", "create"}, {"project", "solo"}, {"size", 1}, {"model", "m"}});
        QVERIFY2(made["data"].value("ok", false), made.dump().c_str());
        QStringList teamPanes;
        for (const json &pane : made["data"]["panes"])
            teamPanes << QString::fromStdString(pane.get<std::string>());
        const json routed = request(QStringLiteral("crew"), {{"action", "route"}, {"crewId", made["data"]["crewId"]},
                                                             {"taskId", "t1"}, {"brief", "look"}});
        QVERIFY2(routed["data"].value("ok", false), routed.dump().c_str());

        // The user's server, fresh, gets windows until it has panes of the team's ids.
        killUserServer(QStringLiteral("default"));
        newSession(QStringLiteral("default"), QStringLiteral("work"));
        const auto hasAll = [&] {
            const QStringList ids = userPaneIds();
            return std::all_of(teamPanes.cbegin(), teamPanes.cend(), [&](const QString &id) { return ids.contains(id); });
        };
        for (int i = 0; i < 200 && !hasAll(); ++i)
            userTmux(QStringLiteral("default"), {QStringLiteral("new-window"), QStringLiteral("-d"), QStringLiteral("-t"),
                                                 QStringLiteral("work")});
        QVERIFY(hasAll());

        QCOMPARE(str(choose(QStringLiteral("default")), "current"), std::string("default"));
        const json listed = request(QStringLiteral("list-panes"));
        for (const json &pane : listed["data"]["panes"]) {
            QVERIFY2(!pane.contains("task") && !pane.contains("crewId"), pane.dump().c_str());
        }
        const json disbanded = request(QStringLiteral("crew"), {{"action", "disband"}, {"project", "solo"}});
        QVERIFY2(disbanded["data"].value("ok", false), disbanded.dump().c_str());
        QVERIFY2(hasAll(), qPrintable(userPaneIds().join(u' ')));
        killUserServer(QStringLiteral("default"));
    }
};

VORLIX_TEST_MAIN_CORE(TmuxSourceTest)
#include "TmuxSourceTest.moc"
