// Every typed command: the exact request it sends and what it makes of the reply.

#include "ControlPlaneTestSupport.h"
#include "support/TestMain.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/ImageSending.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace ControlPlaneTest;

namespace {

using Call = QCoro::Task<QString> (*)(ControlPlaneClient &);

// An absent value prints as "-", so a row can tell a missing field from an empty string, which
// prints as nothing.
QString opt(const std::optional<QString> &v) { return v ? *v : QStringLiteral("-"); }
QString opt(const std::optional<bool> &v) { return v ? (*v ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("-"); }
QString opt(const std::optional<int64_t> &v) { return v ? QString::number(*v) : QStringLiteral("-"); }

// One case: the call to make, the frame it has to send and the reply to feed back. The reply text
// is spliced in after the id, and expected is compared with either the call's own text or the
// described exception.
struct Row {
    const char *name;
    // A plain function pointer, so the lambdas cannot capture. Their only input is the client
    // reference, which stays valid because command() waits for the task before the client goes
    // away.
    Call call;
    const char *zav;
    const char *args;      // compact JSON, keys sorted
    const char *reply;     // the reply frame's members besides "id"
    const char *expected;  // the call's own description of its result, or the failure
};

// command() runs each row with its own peer and client, so the order of rows does not matter. In
// many failure rows the lambda ends in an empty or fixed text, which would differ from the
// expected error if the call wrongly succeeded.
const Row kRows[] = {
    {"ping", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // arg() prints a bool as 0 or 1, so alive false and ts 12.5 give "0 12.5". A false alive
         // is a result, not a failure.
         const auto r = co_await c.ping();
         co_return QStringLiteral("%1 %2").arg(r.alive).arg(r.ts);
     }, "ping", "{}", R"("ok":true,"data":{"alive":false,"ts":12.5})", "0 12.5"},
    {"ping without ts", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // One required field is enough to fail the whole reply, and the error names its path from
         // the data member down: "data.ts".
         co_await c.ping();
         co_return QString();
     }, "ping", "{}", R"("ok":true,"data":{"alive":true})", "ControlPlaneError: protocol error: data.ts: missing"},
    {"relay-status", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         const auto r = co_await c.relayStatus();
         // The two-string arg() fills %3 and %4 in one pass, so a percent sign in the first value
         // cannot be taken for a placeholder. Both optional fields are absent here and print as
         // "-".
         co_return QStringLiteral("%1 %2 %3 %4").arg(opt(r.userId)).arg(r.connected).arg(r.transportState, opt(r.daemonSessionId));
     }, "relay-status", "{}", R"("ok":true,"data":{"connected":true,"transportState":"open"})", "- 1 open -"},
    {"relay-status full", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // Supplies the two optional fields that the row above leaves out; userId is a number on
         // the wire.
         const auto r = co_await c.relayStatus();
         co_return QStringLiteral("%1 %2").arg(opt(r.userId), opt(r.daemonSessionId));
     }, "relay-status", "{}", R"("ok":true,"data":{"userId":42,"connected":false,"transportState":"x","daemonSessionId":"g1"})", "42 g1"},
    {"tmux-source-list", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         const auto r = co_await c.tmuxSourceList();
         QStringList parts{r.current};
         // Starts with the current source, then adds value/label/count for each candidate, which
         // gives "own own/Own/2".
         for (const auto &cand : r.candidates)
             parts << QStringLiteral("%1/%2/%3").arg(cand.value, cand.label).arg(cand.sessionCount);
         co_return parts.join(' ');
     }, "tmux-source-list", "{}", R"("ok":true,"data":{"current":"own","candidates":[{"value":"own","label":"Own","sessionCount":2}]})", "own own/Own/2"},
    {"tmux-source-set refused is returned", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // Two ok flags are in play. The outer one accepts the request, the inner one is the
         // command's answer, and here an inner false comes back as a record with its error text
         // instead of an exception.
         const auto r = co_await c.tmuxSourceSet(QStringLiteral("default"));
         co_return QStringLiteral("%1 %2 %3 %4 %5").arg(r.ok).arg(opt(r.current), opt(r.applied), opt(r.fellBack), opt(r.error));
     }, "tmux-source-set", R"({"value":"default"})", R"("ok":true,"data":{"ok":false,"error":"no server"})", "0 - - - no server"},
    {"capture", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // The raw literal holds a JSON escape for the newline, while the expected text holds a
         // real one, so the row also covers unescaping. Joining with + keeps the pane id "%3" out
         // of arg(), where it would look like a placeholder.
         const auto r = co_await c.capture(QStringLiteral("%3"));
         co_return r.paneId + QLatin1Char('|') + r.content;
     }, "capture", R"({"paneId":"%3"})", R"("ok":true,"data":{"paneId":"%3","content":"$ ls\n"})", "%3|$ ls\n"},
    {"capture without paneId", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // The pane id is known from the request, yet the reply has to repeat it; the client does
         // not fill it in.
         co_await c.capture(QStringLiteral("%3"));
         co_return QString();
     }, "capture", R"({"paneId":"%3"})", R"("ok":true,"data":{"content":"x"})", "ControlPlaneError: protocol error: data.paneId: missing"},
    {"send minimal", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // The trailing space of the text has to survive. Arguments that were not passed, such as
         // submitKey, leave no key in the frame.
         const auto r = co_await c.send(QStringLiteral("%1"), QStringLiteral("hi "));
         co_return QStringLiteral("%1 %2 %3").arg(r.ok).arg(opt(r.error), opt(r.helpUrl));
     }, "send", R"({"paneId":"%1","text":"hi "})", R"("ok":true,"data":{"ok":true})", "1 - -"},
    {"send full, refused", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // The id is written in lower case with braces here but goes out in upper case without
         // them. The empty submitKey is sent as "", which is different from leaving it out as the
         // row above does.
         const QUuid id(QStringLiteral("{6f1c2a3b-0000-4000-8000-00000000abcd}"));
         const auto r = co_await c.send(QStringLiteral("%1"), QStringLiteral("x"), QString(), id);
         co_return QStringLiteral("%1 %2").arg(r.ok).arg(opt(r.error));
     }, "send", R"({"clientRequestId":"6F1C2A3B-0000-4000-8000-00000000ABCD","paneId":"%1","submitKey":"","text":"x"})",
     R"("ok":true,"data":{"ok":false,"error":"pane busy"})", "0 pane busy"},
    {"send-key ignores data ok", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // The inner ok is false and the call still completes, so a caller cannot learn of such a
         // refusal from sendKey().
         co_await c.sendKey(QStringLiteral("%1"), QStringLiteral("C-u"));
         co_return QStringLiteral("done");
     }, "send-key", R"({"key":"C-u","paneId":"%1"})", R"("ok":true,"data":{"ok":false})", "done"},
    {"send-key string data", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // Although the inner ok is not looked at, data itself must still be an object.
         co_await c.sendKey(QStringLiteral("%1"), QStringLiteral("Enter"));
         co_return QStringLiteral("done");
     }, "send-key", R"({"key":"Enter","paneId":"%1"})", R"("ok":true,"data":"yes")", "ControlPlaneError: protocol error: data: expected an object"},
    {"answer bare", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // Unlike send-key, answer takes data of any of the shapes tried here: null in this row,
         // an array in the next.
         co_await c.answer(QStringLiteral("%1"));
         co_return QStringLiteral("done");
     }, "answer", R"({"paneId":"%1"})", R"("ok":true,"data":null)", "done"},
    {"answer with choices", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // Choice 0 is a real choice and has to be sent, not treated as unset. The list keeps the
         // caller's order, 2 before 0.
         QList<int64_t> choices;
         choices << 2 << 0;
         co_await c.answer(QStringLiteral("%1"), 0, choices);
         co_return QStringLiteral("done");
     }, "answer", R"({"choice":0,"choices":[2,0],"paneId":"%1"})", R"("ok":true,"data":[1])", "done"},
    {"answer without data", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // Null data passed above, but a reply with no data member at all is a protocol error.
         co_await c.answer(QStringLiteral("%1"));
         co_return QStringLiteral("done");
     }, "answer", R"({"paneId":"%1"})", R"("ok":true)", "ControlPlaneError: protocol error: data: missing"},
    {"send-image through ImageSending", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // Calls through the ImageSending reference, so the interface is covered as well as the
         // class. Two images go out in order and one path comes back; the counts need not match.
         // The empty text is still sent.
         ImageSending &sender = c;
         QList<ImageAttachment> images;
         images.append({QStringLiteral("AAAA"), QStringLiteral("jpg")});
         images.append({QStringLiteral("BBBB"), QStringLiteral("png")});
         const auto r = co_await sender.sendImage(QStringLiteral("%2"), images, QString());
         co_return QStringLiteral("%1 %2").arg(r.ok).arg(r.paths ? r.paths->join(',') : QStringLiteral("-"));
     }, "send-image", R"({"images":[{"base64":"AAAA","ext":"jpg"},{"base64":"BBBB","ext":"png"}],"paneId":"%2","text":""})",
     R"("ok":true,"data":{"ok":true,"paths":["/tmp/a.jpg"]})", "1 /tmp/a.jpg"},
    {"send-image no images", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // An empty list goes out as [] and is not refused locally; the peer's inner refusal is
         // returned as a record.
         const auto r = co_await c.sendImage(QStringLiteral("%2"), {}, QStringLiteral("t"));
         co_return QStringLiteral("%1 %2").arg(r.ok).arg(opt(r.error));
     }, "send-image", R"({"images":[],"paneId":"%2","text":"t"})", R"("ok":true,"data":{"ok":false,"error":"too big"})", "0 too big"},
    {"resize manual", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // Passing a column count selects mode "manual" and sends the count with it.
         const auto r = co_await c.resizeWindow(QStringLiteral("%2"), 120);
         co_return QStringLiteral("%1 %2 %3 %4").arg(r.ok).arg(opt(r.cols), opt(r.rows), opt(r.mode));
     }, "resize-window", R"({"cols":120,"mode":"manual","paneId":"%2"})", R"("ok":true,"data":{"ok":true,"cols":120,"rows":40,"mode":"manual"})", "1 120 40 manual"},
    {"resize auto", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // No column count selects mode "auto", and the cols key is left out rather than sent as
         // null.
         const auto r = co_await c.resizeWindow(QStringLiteral("%2"), std::nullopt);
         co_return QStringLiteral("%1 %2").arg(r.ok).arg(opt(r.cols));
     }, "resize-window", R"({"mode":"auto","paneId":"%2"})", R"("ok":true,"data":{"ok":true})", "1 -"},
    {"resize fractional cols", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // Zero columns still means manual, since only nullopt selects auto. In the reply 80.5 is
         // refused, not rounded, even though cols is an optional field.
         co_await c.resizeWindow(QStringLiteral("%2"), 0);
         co_return QString();
     }, "resize-window", R"({"cols":0,"mode":"manual","paneId":"%2"})", R"("ok":true,"data":{"ok":true,"cols":80.5})",
     "ControlPlaneError: protocol error: data.cols: expected a whole number"},
    {"spawn-shell", [](ControlPlaneClient &c) -> QCoro::Task<QString> { co_return co_await c.spawnShell(); },
     "spawn-shell", "{}", R"("ok":true,"data":{"ok":true,"paneId":""})", ""},
    {"spawn-shell without paneId", [](ControlPlaneClient &c) -> QCoro::Task<QString> { co_return co_await c.spawnShell(); },
     "spawn-shell", "{}", R"("ok":true,"data":{"ok":true,"paneId":null})", "ControlPlaneError: spawn-shell returned no paneId"},
    {"spawn-shell refused with paneId", [](ControlPlaneClient &c) -> QCoro::Task<QString> { co_return co_await c.spawnShell(); },
     "spawn-shell", "{}", R"("ok":true,"data":{"ok":false,"paneId":"%9"})", "ControlPlaneError: spawn-shell returned no paneId"},
    {"spawn-shell ok as text", [](ControlPlaneClient &c) -> QCoro::Task<QString> { co_return co_await c.spawnShell(); },
     "spawn-shell", "{}", R"("ok":true,"data":{"ok":"yes","paneId":"%9"})", "ControlPlaneError: protocol error: data.ok: expected a boolean"},
    {"spawn-plain-terminal empty name", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // An empty name counts as no name, so the frame has no windowName key.
         co_return co_await c.spawnPersistentPlainTerminal(QString());
     }, "spawn-plain-terminal", "{}", R"("ok":true,"data":{"ok":true,"paneId":"%7"})", "%7"},
    {"spawn-plain-terminal spaces", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // Three spaces are sent untrimmed, because only the empty string counts as no name. The
         // inner refusal becomes an exception here, as the call returns just a pane id and has no
         // record to carry it.
         co_return co_await c.spawnPersistentPlainTerminal(QStringLiteral("   "));
     }, "spawn-plain-terminal", R"({"windowName":"   "})", R"("ok":true,"data":{"ok":false})", "ControlPlaneError: spawn-plain-terminal returned no paneId"},
    {"kill empty reply", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // Both fields are optional, so an empty object is a valid reply and prints as two dashes.
         const auto r = co_await c.kill(QStringLiteral("%4"));
         co_return opt(r.killed) + opt(r.paneId);
     }, "kill", R"({"paneId":"%4"})", R"("ok":true,"data":{})", "--"},
    {"disband refused is returned", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // The empty project is sent as "", unlike the empty window name above, which is dropped.
         // The inner refusal is returned with its error.
         const auto r = co_await c.disbandCrew(QString());
         co_return QStringLiteral("%1 %2 %3").arg(r.type).arg(r.ok).arg(opt(r.error));
     }, "crew", R"({"action":"disband","project":""})", R"("ok":true,"data":{"type":"crew","ok":false,"error":"E"})", "crew 0 E"},
    {"disband without type", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // The type is required even when the inner ok is true.
         co_await c.disbandCrew(QStringLiteral("p"));
         co_return QString();
     }, "crew", R"({"action":"disband","project":"p"})", R"("ok":true,"data":{"ok":true})", "ControlPlaneError: protocol error: data.type: missing"},
    {"refused request", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // With the outer ok false, the line's error text becomes the exception as it stands,
         // without the "protocol error" prefix, and the data beside it is not used.
         co_await c.kill(QStringLiteral("%4"));
         co_return QString();
     }, "kill", R"({"paneId":"%4"})", R"("ok":false,"error":"E","data":{"killed":"x"})", "ControlPlaneError: E"},
    {"enable automation", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // False is a valid answer here and does not throw.
         const auto r = co_await c.enableMacOSAutomation();
         co_return QString::number(r.enabled);
     }, "enable-macos-automation", "{}", R"("ok":true,"data":{"enabled":false})", "0"},
    {"enable automation empty data", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // A missing flag fails the call instead of being read as false.
         co_await c.enableMacOSAutomation();
         co_return QString();
     }, "enable-macos-automation", "{}", R"("ok":true,"data":{})", "ControlPlaneError: protocol error: data.enabled: missing"},
    {"self-vouch", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // The empty device name is sent, and the extra member x in the reply is ignored.
         const auto r = co_await c.selfVouch(QStringLiteral("dev"), QStringLiteral("req"), 42, QString());
         co_return QString::number(r.approved);
     }, "self-vouch", R"({"deviceId":"dev","deviceName":"","requestId":"req","userId":42})", R"("ok":true,"data":{"approved":false,"x":1})", "0"},
    {"list-panes empty", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // An empty list is a good reply; compare the null in the next row.
         const auto panes = co_await c.listPanes();
         co_return QString::number(panes.size());
     }, "list-panes", "{}", R"("ok":true,"data":{"panes":[]})", "0"},
    {"list-panes missing key", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // A required member that is null is reported as "missing", the same as one that is not
         // there.
         co_await c.listPanes();
         co_return QString();
     }, "list-panes", "{}", R"("ok":true,"data":{"panes":null})", "ControlPlaneError: protocol error: data.panes: missing"},
    {"agent config", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // Joins the agents in the order of the reply, so a change of order would show.
         const auto agents = co_await c.fetchAgentConfig();
         QStringList out;
         for (const auto &a : agents)
             out << a.id + QLatin1Char('=') + a.displayName;
         co_return out.join(',');
     }, "get-agent-config", "{}", R"("ok":true,"data":{"agents":[{"id":"claude","displayName":"Claude"},{"id":"codex","displayName":"Codex"}]})", "claude=Claude,codex=Codex"},
    {"catalog null", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // A null catalog means there is none: the call returns an empty optional and does not
         // throw.
         const auto catalog = co_await c.fetchModelCatalog();
         co_return catalog ? QStringLiteral("some") : QStringLiteral("none");
     }, "crew", R"({"action":"models"})", R"("ok":true,"data":{"catalog":null})", "none"},
    {"catalog number", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // Null is accepted in the row above, but any other value has to be an object, so 3 fails.
         co_await c.fetchModelCatalog();
         co_return QString();
     }, "crew", R"({"action":"models"})", R"("ok":true,"data":{"catalog":3})", "ControlPlaneError: protocol error: data.catalog: expected an object"},
    {"catalog defaults", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // Covers the defaults: codex is an empty object and gets no models and no aliases, and m1
         // has a null hidden and no other flags, which all read as false.
         const auto catalog = co_await c.fetchModelCatalog();
         const auto &codex = catalog->kinds.at(QStringLiteral("codex"));
         const auto &claude = catalog->kinds.at(QStringLiteral("claude"));
         const auto &m = claude.models.at(0);
         // The four flags have no space between their placeholders, so they print as "0000". With
         // both codex sizes 0, no sources and the alias opus pointing to m1, the whole text is "0
         // 0 m1 0000 0 m1".
         co_return QStringLiteral("%1 %2 %3 %4%5%6%7 %8 %9").arg(codex.models.size()).arg(codex.aliases.size()).arg(m.id)
             .arg(m.latestInFamily).arg(m.deprecated).arg(m.removed).arg(m.hidden).arg(m.sources.size())
             .arg(claude.aliases.at(QStringLiteral("opus")));
     }, "crew", R"({"action":"models"})",
     R"("ok":true,"data":{"catalog":{"kinds":{"codex":{},"claude":{"models":[{"id":"m1","hidden":null}],"aliases":{"opus":"m1"}}}}})", "0 0 m1 0000 0 m1"},
    {"attach-info", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // The socket arguments are joined by a comma. The absent session prints as "-" directly
         // before the window id, hence "-@1".
         const auto r = co_await c.attachInfo(QStringLiteral("%5"));
         co_return r.tmuxBin + QLatin1Char(' ') + r.socketArgs.join(',') + QLatin1Char(' ') + opt(r.session) + opt(r.windowId);
     }, "attach-info", R"({"paneId":"%5"})", R"("ok":true,"data":{"ok":true,"tmuxBin":"/usr/bin/tmux","socketArgs":["-L","v"],"windowId":"@1"})", "/usr/bin/tmux -L,v -@1"},
    {"attach-info refused", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // Called without a pane, it sends empty args. The required fields are all present, so
         // reading succeeds and it is the inner ok that makes the call throw.
         co_await c.attachInfo();
         co_return QString();
     }, "attach-info", "{}", R"("ok":true,"data":{"ok":false,"tmuxBin":"","socketArgs":[]})", "ControlPlaneError: attach-info failed"},
    {"attach-info without socketArgs", [](ControlPlaneClient &c) -> QCoro::Task<QString> {
         // The list is required even if it would be empty; the row above passes [] and gets past
         // this check.
         co_await c.attachInfo();
         co_return QString();
     }, "attach-info", "{}", R"("ok":true,"data":{"ok":true,"tmuxBin":"t"})", "ControlPlaneError: protocol error: data.socketArgs: missing"},
};

}  // namespace

// Plays the table against a scripted peer on a socket, then checks two things that a row cannot
// express: a timeout that differs from the client's own, and the arguments built for a terminal
// attach.
class CommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Passes just the index, so command() can fetch the function pointer and strings from the
    // table; the row's name labels the result.
    void command_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(std::size(kRows)); ++i)
            QTest::newRow(kRows[i].name) << i;
    }

    // Sends one command, answers it with the row's reply and checks three things: the outcome, the
    // number of lines sent and the content of the frame.
    void command()
    {
        QFETCH(int, row);
        const Row &r = kRows[row];
        ScriptedControlPeer peer;
        QVERIFY(peer.listen(socketPath()));
        // Copies the id from the received line into the reply, because a line with another id
        // would not count as the answer. For the first row the reply is the id followed by ok true
        // and the data object.
        peer.setResponder([&](ScriptedControlPeer::Session &session, const QByteArray &line) {
            session.writeLine("{\"id\":\"" + ScriptedControlPeer::requestId(line).toUtf8() + "\"," + QByteArray(r.reply) + "}");
        });
        // The last argument is the default timeout in seconds. The peer answers as soon as it gets
        // the line, so a timeout text in the outcome means that the reply was not recognised.
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        QString outcome;
        try {
            // A failure inside the task comes out of wait() as an exception, so results and errors
            // both end up as one string to compare.
            outcome = AsyncWait::wait(r.call(client));
        } catch (...) {
            outcome = describe(std::current_exception());
        }
        QCOMPARE(outcome, QString::fromUtf8(r.expected));
        // Exactly one line may reach the peer, so a retry or an extra request fails the row. It
        // also guards the call to first() below.
        QCOMPARE(peer.allLines().size(), 1);
        const QJsonObject frame = ScriptedControlPeer::parse(peer.allLines().first());
        QCOMPARE(frame.value("zav").toString(), QString::fromUtf8(r.zav));
        // QJsonObject keeps its keys sorted and Compact adds no spaces, so the table's args must
        // be written that way too. For resize manual, cols comes before mode and paneId.
        QCOMPARE(QJsonDocument(frame.value("args").toObject()).toJson(QJsonDocument::Compact), QByteArray(r.args));
    }

    void selfVouchUsesItsOwnTimeout()
    {
        // A reply after 300 ms: too late for the client's default, in time for self-vouch's 9 s.
        ScriptedControlPeer peer;
        QVERIFY(peer.listen(socketPath()));
        peer.setResponder([](ScriptedControlPeer::Session &session, const QByteArray &line) {
            session.writeLater(300, ScriptedControlPeer::okData(line, QJsonObject{{"approved", true}}) + '\n');
        });
        // The default is 0.1 s, which is 200 ms less than the peer's delay, so self-vouch can
        // succeed only with a longer limit of its own.
        ControlPlaneClient client(socketPath(), std::nullopt, 0.1);
        const auto result = AsyncWait::wait(client.selfVouch(QStringLiteral("d"), QStringLiteral("r"), 7, QStringLiteral("n")));
        QVERIFY(result.approved);
        // The same client and the same 300 ms delay, but now the 100 ms default applies. The
        // longer limit of the call before must not carry over, and the error names the command.
        QCOMPARE(failureOf(client.kill(QStringLiteral("%1"))), QStringLiteral("ControlPlaneError: request timed out: kill"));
    }

    void terminalAttachArguments_data()
    {
        QTest::addColumn<QVariantMap>("latency");  // empty map with "none" key: no report
        QTest::addColumn<QByteArray>("expected");  // the openLatency object, or "-" when absent
        QTest::newRow("no report") << QVariantMap{{"none", true}} << QByteArray("-");
        // An empty report is still a report and gives {}, unlike no report, which leaves the key
        // out.
        QTest::newRow("empty report") << QVariantMap{} << QByteArray("{}");
        // Two keys are renamed, the tap time turns from text into a number, and k passes through
        // unchanged. The expected keys are in sorted order, as the JSON library prints them.
        QTest::newRow("rewrite")
            << QVariantMap{{"tapAtMonotonicMs", "1234.5"}, {"openReason", "tap"}, {"k", "v"}}
            << QByteArray(R"({"clientTapAtMonotonicMs":1234.5,"k":"v","reason":"tap"})");
        // Text with a leading space is not accepted as a number. The clientTapAtMonotonicMs given
        // by the caller is dropped as well, so the output name cannot be set directly.
        QTest::newRow("leading space") << QVariantMap{{"tapAtMonotonicMs", " 12"}, {"clientTapAtMonotonicMs", "9"}}
                                       << QByteArray("{}");
        // The whole text has to be a number; the leading 12 is not used.
        QTest::newRow("letters after digits") << QVariantMap{{"tapAtMonotonicMs", "12ms"}} << QByteArray("{}");
        QTest::newRow("empty text") << QVariantMap{{"tapAtMonotonicMs", ""}} << QByteArray("{}");
        // JSON has no form for NaN or infinity, so the entry is left out although it can be parsed
        // as a double.
        QTest::newRow("nan refused") << QVariantMap{{"tapAtMonotonicMs", "nan"}} << QByteArray("{}");
        QTest::newRow("infinity refused") << QVariantMap{{"tapAtMonotonicMs", "-inf"}} << QByteArray("{}");
        // The exponent is beyond the range of a double, which ends near 1.8e308.
        QTest::newRow("overflow refused") << QVariantMap{{"tapAtMonotonicMs", "1e999"}} << QByteArray("{}");
        // Only openReason may set reason; a plain "reason" from the caller is dropped.
        QTest::newRow("reason without openReason") << QVariantMap{{"reason", "old"}} << QByteArray("{}");
        // The library would print a double as 2000.0, so the bare 2000 shows that a whole value is
        // stored as an integer, while 1234.5 above keeps its fraction.
        QTest::newRow("exponent") << QVariantMap{{"tapAtMonotonicMs", "2e3"}}
                                  << QByteArray(R"({"clientTapAtMonotonicMs":2000})");
    }

    // Needs no peer, since the arguments come from a static function.
    void terminalAttachArguments()
    {
        QFETCH(QVariantMap, latency);
        QFETCH(QByteArray, expected);
        std::optional<ControlPlaneClient::OpenLatency> report;
        // The "none" key is just a marker for the test and is not copied into a report.
        if (!latency.contains("none")) {
            report.emplace();
            for (auto it = latency.cbegin(); it != latency.cend(); ++it)
                report->insert(it.key(), it.value().toString());
        }
        // Leaves cols and historyLimit unset and passes rows 40, force false and open true. The
        // checks below want unset values to have no key, while a false flag is still sent.
        const JSONValue::Object args = ControlPlaneClient::terminalAttachArguments(
            QStringLiteral("%1"), std::nullopt, 40, QStringLiteral("live"), false, std::nullopt, true, report);
        nlohmann::json json = JSONValue(args).toJson();
        QCOMPARE(json.contains("cols"), false);
        QCOMPARE(json["rows"].get<int>(), 40);
        QCOMPARE(json.contains("historyLimit"), false);
        QCOMPARE(json["force"].get<bool>(), false);
        QCOMPARE(json["open"].get<bool>(), true);
        // Compares the printed text, so number format and key set both count. "-" can never be a
        // printed object, which keeps an absent report apart from an empty one.
        const QByteArray got = json.contains("openLatency") ? QByteArray::fromStdString(json["openLatency"].dump()) : "-";
        QCOMPARE(got, expected);
    }
};

VORLIX_TEST_MAIN_CORE(CommandsTest)
#include "CommandsTest.moc"
