// The unary exchange against a scripted peer: reply matching, failures,
// time-out, cancellation and the request line itself.

#include "ControlPlaneTestSupport.h"
#include "support/TestMain.h"

#include <ControlPlaneCore/CancellationToken.h>
#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/RequestFrame.h>
#include <ControlPlaneCore/UnaryExchange.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ControlPlaneTest;

// Qt Test calls init() and cleanup() around every test function and every data row, so each row
// talks to a peer of its own and session(0) is the first connection made in that row. Tests give
// the peer a responder that is called with each request line, then compare the result or the
// failure text, which describe() and failureOf() give in the form "Type: message".
class UnaryRequestTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_peer = std::make_unique<ScriptedControlPeer>();
        QVERIFY(m_peer->listen(socketPath()));
    }
    // Drops the peer together with its sessions and responder, so nothing scripted for one row can
    // answer in the next.
    void cleanup() { m_peer.reset(); }

    // Each row lists the lines the peer sends in answer to a single request, and the one outcome
    // that request must have. The placeholders are filled in by replyMatching(), because the id is
    // only known once the request line has arrived.
    void replyMatching_data()
    {
        QTest::addColumn<QStringList>("lines");  // %ID% is the request's id, %ESCID% the same with an escape
        QTest::addColumn<bool>("split");         // written in small pieces
        QTest::addColumn<QString>("expected");   // "data:<json>" or the failure

        // Closes several rows as the line that must win. Its value, v 2, differs from every value
        // in the lines before it, so a wrongly accepted line shows up in the comparison.
        const QString reply = QStringLiteral(R"({"id":"%ID%","ok":true,"data":{"v":2}})");
        QTest::newRow("plain reply") << QStringList{reply} << false << "data:{\"v\":2}";
        QTest::newRow("split reply") << QStringList{reply} << true << "data:{\"v\":2}";
        QTest::newRow("other id first")
            << QStringList{QStringLiteral(R"({"id":"OTHER","ok":true,"data":1})"), reply} << false << "data:{\"v\":2}";
        // The line with "ok":1 carries the right id, so it shows that an ok of the wrong type
        // makes the line noise rather than a failed request. The line without an id is passed over
        // as well. Sending it all in pieces also puts read boundaries inside the noise.
        QTest::newRow("noise first")
            << QStringList{QString(), QStringLiteral(" \t "), QStringLiteral("not json"), QStringLiteral("[1,2]"),
                           QStringLiteral("\r"), QStringLiteral(R"({"id":"%ID%","ok":1,"data":3})"),
                           QStringLiteral(R"({"ok":true,"data":4})"), reply}
            << true << "data:{\"v\":2}";
        // Both lines leave in one write with the same id. The first completes the request and the
        // second must not replace its value.
        QTest::newRow("two replies in one read")
            << QStringList{QStringLiteral(R"({"id":"%ID%","ok":true,"data":"first"})"),
                           QStringLiteral(R"({"id":"%ID%","ok":true,"data":"second"})")}
            << false << "data:\"first\"";
        // For a unary request, done has no say: a false value does not make the client wait for
        // more lines.
        QTest::newRow("done false completes")
            << QStringList{QStringLiteral(R"({"id":"%ID%","ok":true,"done":false,"data":[]})")} << false << "data:[]";
        // A null data member is a value and completes the request, unlike the missing member in
        // "ok without data" below.
        QTest::newRow("null data")
            << QStringList{QStringLiteral(R"({"id":"%ID%","ok":true,"data":null})")} << false << "data:null";
        // For done and error, null means the same as leaving the member out, so neither turns this
        // success into a failure.
        QTest::newRow("null members are absent")
            << QStringList{QStringLiteral(R"({"id":"%ID%","ok":true,"done":null,"error":null,"data":5})")} << false
            << "data:5";
        // Success without a data member breaks the protocol, and it fails the request at once
        // instead of waiting for a better line.
        QTest::newRow("ok without data")
            << QStringList{QStringLiteral(R"({"id":"%ID%","ok":true})")} << false
            << "ControlPlaneError: protocol error: data: missing";
        // A matching line without ok counts as a failure even when it carries data. With no error
        // text to pass on, the message is "unknown error".
        QTest::newRow("no ok, no error")
            << QStringList{QStringLiteral(R"({"id":"%ID%","data":1})")} << false << "ControlPlaneError: unknown error";
        QTest::newRow("no ok, error text")
            << QStringList{QStringLiteral(R"({"id":"%ID%","error":"busy"})")} << false << "ControlPlaneError: busy";
        QTest::newRow("ok false")
            << QStringList{QStringLiteral(R"({"id":"%ID%","ok":false,"error":"pane not found","data":{}})")} << false
            << "ControlPlaneError: pane not found";
        // A true done does not make up for a false ok.
        QTest::newRow("done true ok false")
            << QStringList{QStringLiteral(R"({"id":"%ID%","ok":false,"done":true})")} << false
            << "ControlPlaneError: unknown error";

        // The success envelope in the daemon's two spellings, and lines that
        // only start like one.
        QTest::newRow("sorted members")
            << QStringList{QStringLiteral(R"({"data":{"v":2},"id":"%ID%","ok":true})")} << false << "data:{\"v\":2}";
        // The data has spaces inside and after it, while the expected text has none, because the
        // outcome is the parsed value written out again by dump().
        QTest::newRow("sorted members, other id first")
            << QStringList{QStringLiteral(R"({"data":1,"id":"OTHER","ok":true})"),
                           QStringLiteral(R"({"data":[ 1 , 2 ] ,"id":"%ID%","ok":true})")}
            << false << "data:[1,2]";
        QTest::newRow("escaped id")
            << QStringList{QStringLiteral(R"({"id":"%ESCID%","ok":true,"data":7})")} << false << "data:7";
        QTest::newRow("escaped id, sorted")
            << QStringList{QStringLiteral(R"({"data":7,"id":"%ESCID%","ok":true})")} << false << "data:7";
        // The member ok appears twice and the last one counts, so this is a failure. A reader that
        // stopped at data would report success with 1.
        QTest::newRow("member after data")
            << QStringList{QStringLiteral(R"({"id":"%ID%","ok":true,"data":1,"ok":false})")} << false
            << "ControlPlaneError: unknown error";
        // An extra member sits where the sorted form would have the id directly after data. The
        // line is still valid and must give its data.
        QTest::newRow("member between data and id")
            << QStringList{QStringLiteral(R"({"data":1,"done":true,"id":"%ID%","ok":true})")} << false << "data:1";
        // With a repeated data member the last value wins, so the result is 2 and not 1.
        QTest::newRow("data twice, sorted")
            << QStringList{QStringLiteral(R"({"data":1,"data":2,"id":"%ID%","ok":true})")} << false << "data:2";
        // The second id replaces the first, so the line belongs to another request although it
        // starts with the right id. It is skipped and the next line completes the request.
        QTest::newRow("id overridden after data")
            << QStringList{QStringLiteral(R"({"id":"%ID%","ok":true,"data":1,"id":"OTHER"})"), reply} << false
            << "data:{\"v\":2}";
        // The outer closing brace is missing, so the line is not valid JSON. The id, ok and data
        // at its start must not be trusted, and the whole line is skipped.
        QTest::newRow("data cut short")
            << QStringList{QStringLiteral(R"({"id":"%ID%","ok":true,"data":{"v":1})"), reply} << false
            << "data:{\"v\":2}";
        // The carriage return stays in front of the newline. JSON counts it as whitespace, so the
        // value is still 3.
        QTest::newRow("trailing carriage return")
            << QStringList{QStringLiteral("{\"id\":\"%ID%\",\"ok\":true,\"data\":3}\r")} << false << "data:3";
        QTest::newRow("failure, sorted")
            << QStringList{QStringLiteral(R"({"error":"busy","id":"%ID%","ok":false})")} << false
            << "ControlPlaneError: busy";

        // Lines long enough to be parsed away from the calling thread
        // (%LONG% is text of that length): the lines keep their order.
        const QString longReply = QStringLiteral(R"({"id":"%ID%","ok":true,"data":"%LONG%"})");
        QTest::newRow("long reply") << QStringList{longReply} << false << "data:\"%LONG%\"";
        QTest::newRow("long line of another id first")
            << QStringList{QStringLiteral(R"({"id":"OTHER","ok":true,"data":"%LONG%"})"), reply} << false
            << "data:{\"v\":2}";
        QTest::newRow("long noise first")
            << QStringList{QStringLiteral("not json %LONG%"), reply} << false << "data:{\"v\":2}";
        // The short line could be read while the long one is still being parsed elsewhere. It must
        // not overtake it, as the first matching reply decides.
        QTest::newRow("long reply before a short one")
            << QStringList{longReply, QStringLiteral(R"({"id":"%ID%","ok":true,"data":"second"})")} << false
            << "data:\"%LONG%\"";
        // The close can be noticed while the long reply is still being parsed. The reply came
        // first, so the request must succeed and not report a lost connection.
        QTest::newRow("long reply, then the connection closes")
            << QStringList{longReply, QStringLiteral("%CLOSE%")} << false << "data:\"%LONG%\"";
        // Here the long line turns out to belong to another request. Only then does the close
        // count, and it ends the request as a failure.
        QTest::newRow("long line of another id, then the connection closes")
            << QStringList{QStringLiteral(R"({"id":"OTHER","ok":true,"data":"%LONG%"})"), QStringLiteral("%CLOSE%")}
            << false << "DaemonUnavailable: connection closed before response";
        QTest::newRow("long failure") << QStringList{QStringLiteral(
            R"({"id":"%ID%","ok":false,"error":"busy","detail":"%LONG%"})")}
                                      << false << "ControlPlaneError: busy";
    }

    // Runs one row: the responder fills the placeholders from the request it receives, sends the
    // lines whole or in pieces, and the outcome is reduced to a single string, so successes and
    // failures compare in the same way.
    void replyMatching()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, split);
        QFETCH(QString, expected);

        // One character more than the limit, so a line holding this text is over it whatever
        // surrounds the text.
        const QString longText(UnaryExchange::parsedAwayBytes + 1, QLatin1Char('x'));
        m_peer->setResponder([&](ScriptedControlPeer::Session &session, const QByteArray &line) {
            QByteArray out;
            const QString id = ScriptedControlPeer::requestId(line);
            const QString escapedId =
                QStringLiteral("\\u%1").arg(id.at(0).unicode(), 4, 16, QLatin1Char('0')) + id.mid(1);
            bool close = false;
            for (const QString &l : lines) {
                // Not sent as a line. It only asks for the connection to be closed once all the
                // other lines are written, and only the unsplit branch below acts on it.
                if (l == QLatin1String("%CLOSE%")) {
                    close = true;
                    continue;
                }
                out += QString(l)
                           .replace(QStringLiteral("%ESCID%"), escapedId)
                           .replace(QStringLiteral("%ID%"), id)
                           .replace(QStringLiteral("%LONG%"), longText)
                           .toUtf8()
                    + '\n';
            }
            if (!split) {
                session.write(out);
                if (close)
                    session.close();
                return;
            }
            QList<QByteArray> chunks;
            // Pieces of 7 bytes ignore line ends and member borders, so a 36-character id is
            // spread over at least six of them. The client has to collect bytes until a newline
            // before it can judge a line.
            for (qsizetype i = 0; i < out.size(); i += 7)
                chunks.append(out.mid(i, 7));
            session.writeChunks(chunks, 2);
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        QString outcome;
        try {
            const nlohmann::json data = AsyncWait::wait(client.requestData(QStringLiteral("ping")));
            outcome = QStringLiteral("data:") + QString::fromStdString(data.dump());
        } catch (...) {
            // Any exception becomes text, so a row that expects data but fails shows the failure
            // message in the comparison.
            outcome = describe(std::current_exception());
        }
        // Puts the placeholder back before comparing, so the expected texts stay short and a
        // mismatch does not print the long text.
        QCOMPARE(outcome.replace(longText, QStringLiteral("%LONG%")), expected);
        // The client closes its connection once the request is complete.
        QVERIFY(m_peer->session(0)->waitForClose());
    }

    void invalidUtf8LineIsSkipped()
    {
        m_peer->setResponder([](ScriptedControlPeer::Session &session, const QByteArray &line) {
            // The broken bytes are put in after encoding, because a QString cannot carry invalid
            // UTF-8 into the line. 0xFF and 0xFE never occur in UTF-8, so the first line must be
            // skipped although its id and ok are right.
            session.write(ScriptedControlPeer::okData(line, QStringLiteral("bad")).replace("bad", "b\xff\xfe") + '\n' +
                          ScriptedControlPeer::okData(line, QStringLiteral("good")) + '\n');
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        const JSONValue value = AsyncWait::wait(client.request<JSONValue>(QStringLiteral("x")));
        QCOMPARE(value.stringValue().value_or(QString()), QStringLiteral("good"));
    }

    // A long reply is parsed on the reply parsers: with both of them held,
    // the calling thread still runs its events (the request's deadline here),
    // and a short reply is answered in place meanwhile.
    void longReplyIsParsedOffTheCallingThread()
    {
        // Keeps the reply parsers occupied until release(), so a reply handed to them cannot
        // finish before then.
        ControlPlaneTest::HeldReplyParsers parsers;
        // The text alone is as long as the limit, and the envelope around it takes the line over
        // it.
        const QString longText(UnaryExchange::parsedAwayBytes, QLatin1Char('x'));
        m_peer->setResponder([&](ScriptedControlPeer::Session &session, const QByteArray &line) {
            const bool isLong = ScriptedControlPeer::command(line) == QLatin1String("long");
            session.writeLine(ScriptedControlPeer::okData(line, isLong ? longText : QStringLiteral("short")));
        });

        ControlPlaneClient client(socketPath(), std::nullopt, 0.5);
        // Succeeds while the parsers are held, which is only possible if a short line does not
        // need them.
        QCOMPARE(QString::fromStdString(AsyncWait::wait(client.requestData(QStringLiteral("short"))).dump()),
                 QStringLiteral("\"short\""));
        // The peer does answer, but the answer waits for a held parser. That the 0.5 s deadline
        // still fires shows the calling thread is not blocked by that wait.
        QCOMPARE(failureOf(client.requestData(QStringLiteral("long"))),
                 QStringLiteral("ControlPlaneError: request timed out: long"));

        parsers.release();
        // The same command succeeds once the parsers are free. The longer deadline leaves room for
        // the parsing, so this request does not depend on the speed of the machine.
        ControlPlaneClient patient(socketPath(), std::nullopt, 20.0);
        const nlohmann::json data = AsyncWait::wait(patient.requestData(QStringLiteral("long")));
        QCOMPARE(QString::fromStdString(data.get<std::string>()), longText);
    }

    void closeBeforeReply()
    {
        // Closes as soon as the request line is in. If the client missed the close, the failure
        // would name a time-out after 10 s instead.
        m_peer->setResponder([](ScriptedControlPeer::Session &session, const QByteArray &) { session.close(); });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        QCOMPARE(failureOf(client.ping()), QStringLiteral("DaemonUnavailable: connection closed before response"));
    }

    // The peer always answers after 600 ms. The first client gives up after 200 ms, and the second
    // has a shorter default still but is given 5 s for this one call.
    void timeoutNamesTheCommandAndLateReplyChangesNothing()
    {
        m_peer->setResponder([](ScriptedControlPeer::Session &session, const QByteArray &line) {
            session.writeLater(600, ScriptedControlPeer::okData(line, QJsonObject{{"alive", true}, {"ts", 1}}) + '\n');
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 0.2);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(failureOf(client.ping()), QStringLiteral("ControlPlaneError: request timed out: ping"));
        // A lower bound, to show that the deadline was waited for. It lies 10 ms under the nominal
        // 200 ms to leave room for timer rounding.
        QVERIFY(clock.elapsed() >= 190);
        QVERIFY(m_peer->session(0)->waitForClose());
        QTest::qWait(700);  // the late reply reaches a closed connection
        // A per-call time-out overrides the client's default.
        ControlPlaneClient slow(socketPath(), std::nullopt, 0.05);
        // The default of 50 ms would end this request long before the reply at 600 ms, so success
        // proves that the 5 s given here was used.
        const PingResult ping = AsyncWait::wait(slow.request<PingResult>(QStringLiteral("ping"), {}, 5.0));
        QVERIFY(ping.alive);
    }

    // An absent token and an empty one are separate rows, because they lead to different request
    // lines.
    void requestLine_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::newRow("no token") << std::optional<QString>();
        QTest::newRow("empty token") << std::optional<QString>(QString());
        QTest::newRow("token") << std::optional<QString>(QStringLiteral("s3cret"));
    }

    void requestLine()
    {
        QFETCH(std::optional<QString>, token);
        m_peer->setResponder([](ScriptedControlPeer::Session &session, const QByteArray &line) {
            // The fraction in 2.5 would be lost if the timestamp passed through an integer on its
            // way to PingResult.
            session.writeLine(ScriptedControlPeer::okData(line, QJsonObject{{"alive", true}, {"ts", 2.5}}));
        });
        ControlPlaneClient client(socketPath(), token, 10.0);
        const PingResult ping = AsyncWait::wait(client.ping());
        QCOMPARE(ping.ts, 2.5);

        // Looks at the line as the peer received it, so this covers what was really sent and not
        // only what RequestFrame encodes.
        const QByteArray line = m_peer->session(0)->lines().value(0);
        QVERIFY(!line.contains('\n'));
        const QJsonObject frame = ScriptedControlPeer::parse(line);
        QCOMPARE(frame.value("zav").toString(), QStringLiteral("ping"));
        QVERIFY(frame.value("args").isObject());
        // A request without arguments still sends args as an empty object; the member is not left
        // out.
        QVERIFY(frame.value("args").toObject().isEmpty());
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(frame.value("id").toString())
                    .hasMatch());
        // The member is present exactly when a token was given. An empty token is sent as an empty
        // string and is not treated as none.
        QCOMPARE(frame.contains("token"), token.has_value());
        if (token)
            QCOMPARE(frame.value("token").toString(), *token);
    }

    // The id is fixed, so the whole line can be compared byte for byte. Members come in name
    // order: args, id, token, zav.
    void requestFrameText_data()
    {
        QTest::addColumn<QString>("zav");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<JSONValue::Object>("args");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("no token, no arguments")
            << QStringLiteral("ping") << std::optional<QString>() << JSONValue::Object()
            << QByteArray(R"({"args":{},"id":"0E6A9C2B-1C1D-4F7B-9E55-6B1D2E3F4A5B","zav":"ping"})");
        QTest::newRow("empty token")
            << QStringLiteral("ping") << std::optional<QString>(QString()) << JSONValue::Object()
            << QByteArray(R"({"args":{},"id":"0E6A9C2B-1C1D-4F7B-9E55-6B1D2E3F4A5B","token":"","zav":"ping"})");
        // The arguments are listed as text, paneId, n and must be written as n, paneId, text. The
        // value %1 has to come through untouched, which it would not if the line were put together
        // with QString::arg().
        QTest::newRow("arguments sorted by name")
            << QStringLiteral("send") << std::optional<QString>(QStringLiteral("t"))
            << JSONValue::Object{{QStringLiteral("text"), QStringLiteral("a\"b")},
                                 {QStringLiteral("paneId"), QStringLiteral("%1")},
                                 {QStringLiteral("n"), 2}}
            << QByteArray("{\"args\":{\"n\":2,\"paneId\":\"%1\",\"text\":\"a\\\"b\"},"
                          "\"id\":\"0E6A9C2B-1C1D-4F7B-9E55-6B1D2E3F4A5B\",\"token\":\"t\",\"zav\":\"send\"}");
        QTest::newRow("escapes in the token and the command")
            << QStringLiteral("z\\/\x7f") << std::optional<QString>(QStringLiteral("q\"\b\f\n\r\t\x01\x1f"))
            << JSONValue::Object()
            << QByteArray("{\"args\":{},\"id\":\"0E6A9C2B-1C1D-4F7B-9E55-6B1D2E3F4A5B\","
                          "\"token\":\"q\\\"\\b\\f\\n\\r\\t\\u0001\\u001f\",\"zav\":\"z\\\\/\x7f\"}");
        QTest::newRow("text beyond ASCII as UTF-8, a lone surrogate as ?")
            << QStringLiteral("caf\u00e9") << std::optional<QString>(QStringLiteral("\U0001F600") + QChar(0xD800))
            << JSONValue::Object{{QStringLiteral("\u00e9"), QString(QChar(0))}}
            << QByteArray("{\"args\":{\"\xc3\xa9\":\"\\u0000\"},\"id\":\"0E6A9C2B-1C1D-4F7B-9E55-6B1D2E3F4A5B\","
                          "\"token\":\"\xf0\x9f\x98\x80?\",\"zav\":\"caf\xc3\xa9\"}");
    }

    void requestFrameText()
    {
        QFETCH(QString, zav);
        QFETCH(std::optional<QString>, token);
        QFETCH(JSONValue::Object, args);
        QFETCH(QByteArray, expected);
        const RequestFrame frame{QStringLiteral("0E6A9C2B-1C1D-4F7B-9E55-6B1D2E3F4A5B"), zav, args, token};
        const QByteArray line = frame.encode();
        QCOMPARE(line, expected);
        // The same text nlohmann::json writes for the frame.
        nlohmann::json reference = nlohmann::json::object();
        // The reference is built member by member in no special order, as nlohmann::json keeps
        // object members sorted by name. Its dump() is therefore the same compact, sorted text.
        nlohmann::json referenceArgs = nlohmann::json::object();
        for (const auto &[key, value] : args)
            referenceArgs[key.toStdString()] = value.toJson();
        reference["args"] = referenceArgs;
        reference["id"] = frame.id.toStdString();
        reference["zav"] = zav.toStdString();
        // As in the encoded line, the member exists only when there is a token. The conversion
        // turns a lone surrogate into a question mark too, which matters because dump() throws on
        // invalid UTF-8.
        if (token)
            reference["token"] = token->toStdString();
        QCOMPARE(line.toStdString(), reference.dump());
    }

    void requestIdsAreUpperCaseUuids()
    {
        // Stricter than the check in requestLine(): the third group must start with 4 and the
        // fourth with 8, 9, A or B, the marks of a random UUID.
        const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString id = RequestFrame::newId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // The set drops duplicates, so a repeated id would leave fewer than 200 entries.
        QCOMPARE(seen.size(), 200);
    }

    // JSON has no way to write infinity, so encoding fails, and it must fail before a connection
    // is opened.
    void nonFiniteArgumentIsRefusedBeforeSending()
    {
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        JSONValue::Object args{{QStringLiteral("n"), std::numeric_limits<double>::infinity()}};
        QVERIFY(failureOf(client.requestData(QStringLiteral("x"), args)).startsWith(QStringLiteral("JSONEncodingError")));
        // Gives a connection made by mistake time to reach the peer; counting straight away could
        // miss it.
        QTest::qWait(50);
        QCOMPARE(m_peer->sessionCount(), 0);
    }

    void cancelledBeforeStartEndsAtOnce()
    {
        ControlPlaneClient client(socketPath(), std::nullopt, 30.0);
        CancellationToken cancel;
        cancel.cancel();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(failureOf(client.ping(cancel)), QStringLiteral("cancelled"));
        // The bound is loose for slow machines, yet far below the 30 s time-out that would apply
        // if the cancellation were overlooked.
        QVERIFY(clock.elapsed() < 5000);
        QTest::qWait(50);
        // The peer was listening all along, so a count of 0 means the client never dialled.
        QCOMPARE(m_peer->sessionCount(), 0);
    }

    void cancelWhileWaitingClosesTheConnection()
    {
        ControlPlaneClient client(socketPath(), std::nullopt, 30.0);
        CancellationToken cancel;
        // Cancels from inside the responder. The request line has arrived by then, so the client
        // is certainly past sending and waiting for a reply.
        m_peer->setResponder([&](ScriptedControlPeer::Session &, const QByteArray &) { cancel.cancel(); });
        QCOMPARE(failureOf(client.ping(cancel)), QStringLiteral("cancelled"));
        QVERIFY(m_peer->session(0)->waitForClose());
        QCOMPARE(m_peer->session(0)->lines().size(), 1);  // no cancel line for a unary request
    }

    void cancelFromAnotherThread()
    {
        ControlPlaneClient client(socketPath(), std::nullopt, 30.0);
        CancellationToken cancel;
        std::unique_ptr<QThread> thread;
        m_peer->setResponder([&](ScriptedControlPeer::Session &, const QByteArray &) {
            // The thread works on a copy of the token. The request was started with the original,
            // so the test also relies on copies sharing one cancelled state.
            thread.reset(QThread::create([cancel] { cancel.cancel(); }));
            thread->start();
        });
        QCOMPARE(failureOf(client.ping(cancel)), QStringLiteral("cancelled"));
        QVERIFY(m_peer->session(0)->waitForClose());
        // The thread must have finished before its QThread is destroyed, as Qt aborts the program
        // when a running one is deleted.
        thread->wait();
    }

    // Both cases are DaemonUnavailable, but with different details: a missing file reports ENOENT
    // and the path, while a file without a listener reports ECONNREFUSED from the dial.
    void unreachableSockets()
    {
        ControlPlaneClient missing(socketPath(QStringLiteral("missing.sock")), std::nullopt, 10.0);
        QCOMPARE(failureOf(missing.ping()),
                 QStringLiteral("DaemonUnavailable: socket not reachable (ENOENT): ") + missing.socketPath());

        // A socket file nobody listens on refuses the dial.
        const QString refusedPath = socketPath(QStringLiteral("refused.sock"));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(refusedPath).constData(), sizeof(address.sun_path));
        // Binding creates the socket file, so the existence test passes. As listen() is never
        // called, the connection attempt is refused.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        ControlPlaneClient refused(refusedPath, std::nullopt, 10.0);
        QCOMPARE(failureOf(refused.ping()),
                 QStringLiteral("DaemonUnavailable: socket not reachable (ECONNREFUSED): dial failed"));
        ::close(fd);
    }

    void socketPathLengthLimit()
    {
        const QString dir = TempHome::current()->root() + QLatin1Char('/');
        // Pads the folder with the letter p up to an exact number of UTF-8 bytes. With a folder of
        // 40 bytes, pathOf(103) adds 63 letters. Bytes are counted, not characters, because the
        // limit is in bytes.
        auto pathOf = [&](int bytes) { return dir + QString(bytes - dir.toUtf8().size(), QLatin1Char('p')); };
        const QString ok = pathOf(103);
        const QString tooLong = pathOf(104);
        // Both files must exist. Otherwise the existence test would answer first and the length
        // would never be looked at.
        for (const QString &p : {ok, tooLong}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // 103 bytes pass the length test (the file is no socket, so the dial is refused).
        ControlPlaneClient accepted(ok, std::nullopt, 10.0);
        QCOMPARE(failureOf(accepted.ping()),
                 QStringLiteral("DaemonUnavailable: socket not reachable (ECONNREFUSED): dial failed"));
        ControlPlaneClient rejected(tooLong, std::nullopt, 10.0);
        QCOMPARE(failureOf(rejected.ping()),
                 QStringLiteral("DaemonUnavailable: socket path too long for AF_UNIX (104 bytes, max 103): ") + tooLong);
        // The existence test comes first.
        const QString missingLong = pathOf(110);
        ControlPlaneClient missing(missingLong, std::nullopt, 10.0);
        QCOMPARE(failureOf(missing.ping()), QStringLiteral("DaemonUnavailable: socket not reachable (ENOENT): ") + missingLong);
    }

    void defaultSocketPathFollowsTheEnvironment()
    {
        TempHome *home = TempHome::current();
        QCOMPARE(ControlPlaneClient::defaultSocketPath(), home->vorlixHome() + QStringLiteral("/daemon/control.sock"));
        // Kept so that the variable can be put back below; the environment belongs to the whole
        // process and later tests read it too.
        const QString vorlixHome = home->vorlixHome();
        home->unsetEnv("VORLIX_HOME");
        home->setEnv("MOSSY_LANTERN_HOME", home->path(QStringLiteral("mossy")));
        // With VORLIX_HOME unset, the second variable supplies the folder.
        QCOMPARE(ControlPlaneClient::defaultSocketPath(), home->path(QStringLiteral("mossy/daemon/control.sock")));
        home->setEnv("VORLIX_HOME", QString());  // set but empty still counts
        // The second variable is still set here, so this also shows that an empty VORLIX_HOME is
        // not passed over in its favour.
        QCOMPARE(ControlPlaneClient::defaultSocketPath(), QStringLiteral("/daemon/control.sock"));
        home->unsetEnv("MOSSY_LANTERN_HOME");
        home->setEnv("VORLIX_HOME", vorlixHome);
        home->setEnv("CONTROL_TOKEN", QString());
        // The token keeps the same distinction: set but empty gives an empty string, and only an
        // unset variable gives no token.
        QCOMPARE(ControlPlaneClient::environmentToken(), std::optional<QString>(QString()));
        home->unsetEnv("CONTROL_TOKEN");
        QCOMPARE(ControlPlaneClient::environmentToken(), std::optional<QString>());
    }

    void concurrentRequestsAreIndependent()
    {
        m_peer->setResponder([](ScriptedControlPeer::Session &session, const QByteArray &line) {
            // Each request says for itself how long its answer is held back and which number comes
            // back.
            const QJsonObject args = ScriptedControlPeer::parse(line).value("args").toObject();
            session.writeLater(args.value("delay").toInt(), ScriptedControlPeer::okData(line, args.value("n")) + '\n');
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        // The coroutine reaches the client through the lambda's captures, so the lambda has to
        // outlive it. Keeping it in a named variable until the wait below ends takes care of that.
        auto task = [&]() -> QCoro::Task<QString> {
            auto a = client.request<JSONValue>(QStringLiteral("x"), {{"n", 1}, {"delay", 120}});
            auto b = client.request<JSONValue>(QStringLiteral("x"), {{"n", 2}, {"delay", 10}});
            // The request made second is awaited first. Its reply is due after 10 ms and the other
            // after 120 ms, so the replies arrive in the reverse order of the requests.
            const JSONValue second = co_await std::move(b);
            const JSONValue first = co_await std::move(a);
            co_return QStringLiteral("%1,%2").arg(*first.numberValue()).arg(*second.numberValue());
        };
        // Were the replies mixed up, this would read "2,1".
        QCOMPARE(AsyncWait::wait(task()), QStringLiteral("1,2"));
        // Two sessions for one client: each request has a connection of its own, so a slow one
        // does not hold up the other.
        QCOMPARE(m_peer->sessionCount(), 2);
    }

private:
    std::unique_ptr<ScriptedControlPeer> m_peer;
};

VORLIX_TEST_MAIN_CORE(UnaryRequestTest)
#include "UnaryRequestTest.moc"
