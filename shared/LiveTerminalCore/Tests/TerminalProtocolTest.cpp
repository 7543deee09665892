// The binary terminal frames: every decode rule, including the malformed
// forms each frame falls back to, and the encoders' exact bytes.
#include "support/TestMain.h"

#include <LiveTerminalCore/TerminalProtocol.h>

using Frame = TerminalProtocol::Frame;
using Kind = TerminalProtocol::Frame::Kind;

// Test tables carry their cells through Qt's meta-type system, so Frame has to be declared to it
// before it can serve as a column type in addColumn and QFETCH.
Q_DECLARE_METATYPE(TerminalProtocol::Frame)

namespace {

// Builds a message as one opcode byte followed by the payload. char(opcode) keeps the low eight
// bits, so 255 is stored as the byte 0xff, and decode has to report it as 255 and not as a
// negative number.
QByteArray frameOf(int opcode, const QByteArray &payload = {})
{
    return QByteArray(1, char(opcode)) + payload;
}

TerminalProtocol::ReadyPayload readyOf(const QString &paneId, int64_t cols, int64_t rows, const QString &mode)
{
    return {paneId, cols, rows, mode};
}

} // namespace

class TerminalProtocolTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<Frame>("expected");

        // With no byte to read there is no opcode to report, so the expected value is -1, which
        // lies outside the 0 to 255 of a real opcode byte.
        QTest::newRow("empty message") << QByteArray() << Frame::ofUnknown(-1);
        QTest::newRow("output without payload") << frameOf(3) << Frame::withBytes(Kind::Output, {});
        // The length 3 is given because the payload contains a zero byte; without it QByteArray
        // would stop after the "a".
        QTest::newRow("output keeps every byte") << frameOf(3, QByteArray("a\0\xff", 3))
                                                 << Frame::withBytes(Kind::Output, QByteArray("a\0\xff", 3));
        // 1, 2, 7, 12 and 20 are opcodes that the encoders below write, and decode does not accept
        // them coming back. A well-formed JSON body does not change that.
        for (int op : {0, 1, 2, 7, 12, 16, 18, 20, 255})
            QTest::addRow("opcode %d is unknown", op) << frameOf(op, "{}") << Frame::ofUnknown(op);
        QTest::newRow("server ping") << frameOf(8) << Frame::ofKind(Kind::Ping);

        // Columns come first, then rows, each as two bytes with the high byte first: 0x0050 is 80
        // and 0x0018 is 24.
        QTest::newRow("geometry 80x24") << frameOf(9, QByteArray("\x00\x50\x00\x18", 4)) << Frame::ofGeometry(80, 24);
        QTest::newRow("geometry bytes after the fourth ignored")
            << frameOf(9, QByteArray("\x01\x00\x00\x18\xff\xff", 6)) << Frame::ofGeometry(256, 24);
        QTest::newRow("geometry too short") << frameOf(9, QByteArray("\x00\x50\x00", 3))
                                            << Frame::ofError(QStringLiteral("malformed GEOMETRY frame"));

        QTest::newRow("ready in full") << frameOf(4, R"({"paneId":"%3","cols":120,"rows":40,"mode":"owned"})")
                                       << Frame::ofReady(readyOf(QStringLiteral("%3"), 120, 40, QStringLiteral("owned")));
        QTest::newRow("ready without paneId and mode")
            << frameOf(4, R"({"cols":80,"rows":24})") << Frame::ofReady(readyOf({}, 80, 24, QStringLiteral("takeover")));
        // The mode is matched with its case, so "OWNED" falls back to takeover, while an
        // unfamiliar key such as "extra" does not make the frame malformed.
        QTest::newRow("ready mode in capitals is takeover")
            << frameOf(4, R"({"cols":80,"rows":24,"mode":"OWNED","extra":1})")
            << Frame::ofReady(readyOf({}, 80, 24, QStringLiteral("takeover")));
        QTest::newRow("ready null mode is takeover")
            << frameOf(4, R"({"cols":80,"rows":24,"mode":null,"paneId":null})")
            << Frame::ofReady(readyOf({}, 80, 24, QStringLiteral("takeover")));
        QTest::newRow("ready without rows") << frameOf(4, R"({"cols":80})")
                                            << Frame::ofError(QStringLiteral("malformed READY frame"));
        QTest::newRow("ready empty") << frameOf(4) << Frame::ofError(QStringLiteral("malformed READY frame"));
        // A number in quotes is not converted; it counts as malformed, just like a missing one.
        QTest::newRow("ready cols as text") << frameOf(4, R"({"cols":"80","rows":24})")
                                            << Frame::ofError(QStringLiteral("malformed READY frame"));
        QTest::newRow("ready not an object") << frameOf(4, "[1,2]")
                                             << Frame::ofError(QStringLiteral("malformed READY frame"));

        QTest::newRow("exit with code and reason")
            << frameOf(5, R"({"code":0,"reason":"displaced_by_open"})")
            << Frame::ofExit({0, QStringLiteral("displaced_by_open")});
        QTest::newRow("exit empty object") << frameOf(5, "{}") << Frame::ofExit({});
        // A broken EXIT body still gives an Exit frame, with no code and a fixed reason, where
        // broken READY and ERROR bodies give an error frame. The end of the session is therefore
        // still reported as an end.
        QTest::newRow("exit invalid json")
            << frameOf(5, "{nope") << Frame::ofExit({std::nullopt, QStringLiteral("malformed EXIT frame")});

        QTest::newRow("error") << frameOf(6, R"({"message":"pane not found"})")
                               << Frame::ofError(QStringLiteral("pane not found"));
        QTest::newRow("error without message") << frameOf(6, "{}")
                                               << Frame::ofError(QStringLiteral("malformed ERROR frame"));

        QTest::newRow("history") << frameOf(10, "old\r\nlines") << Frame::withBytes(Kind::History, "old\r\nlines");
        QTest::newRow("history end ignores payload") << frameOf(11, "x") << Frame::ofKind(Kind::HistoryEnd);
        QTest::newRow("older page") << frameOf(13, "older") << Frame::withBytes(Kind::HistoryOlder, "older");
        QTest::newRow("older end") << frameOf(14, R"({"atTop":false,"lines":42})") << Frame::ofOlderEnd({false, 42});
        // The missing "lines" discards the whole body: the atTop value of false that was sent is
        // not kept, and the result is {true, 0}.
        QTest::newRow("older end malformed is the top")
            << frameOf(14, R"({"atTop":false})") << Frame::ofOlderEnd({true, 0});

        // A pong keeps a missing mode apart from an unfamiliar one: no body, a broken body and an
        // empty object all give no mode, while "mirror" below gives takeover.
        QTest::newRow("pong empty") << frameOf(15) << Frame::ofPong({});
        QTest::newRow("pong invalid json") << frameOf(15, "{") << Frame::ofPong({});
        QTest::newRow("pong empty object") << frameOf(15, "{}") << Frame::ofPong({});
        QTest::newRow("pong owned") << frameOf(15, R"({"mode":"owned"})") << Frame::ofPong({QStringLiteral("owned")});
        QTest::newRow("pong other mode") << frameOf(15, R"({"mode":"mirror"})")
                                         << Frame::ofPong({QStringLiteral("takeover")});

        // Fields not assigned here keep their defaults, and the row expects decode to leave the
        // same fields alone when their keys are absent.
        TerminalProtocol::MouseModePayload mouse;
        mouse.enabled = true;
        mouse.alternate = false;
        mouse.mouseEncoding = QStringLiteral("sgr");
        QTest::newRow("mouse mode") << frameOf(17, R"({"enabled":true,"alternate":false,"mouseEncoding":"sgr"})")
                                    << Frame::ofMouseMode(mouse);
        // Without "enabled" the frame is reported like an unknown opcode, with the 17 kept, and
        // not as an error frame.
        QTest::newRow("mouse mode without enabled is dropped") << frameOf(17, R"({"alternate":true})")
                                                               << Frame::ofUnknown(17);
    }

    // Runs once for each row of decode_data; the names given to QFETCH must match the column names
    // there.
    void decode()
    {
        QFETCH(QByteArray, message);
        QFETCH(Frame, expected);
        QCOMPARE(TerminalProtocol::decode(message), expected);
    }

    void encoders()
    {
        QCOMPARE(TerminalProtocol::encodeInput({}), QByteArray("\x01", 1));
        QCOMPARE(TerminalProtocol::encodeInput("ls\r"), QByteArray("\x01ls\r"));
        // Sizes are clamped to what sixteen bits can hold: 70000 becomes 65535, sent as ff ff, and
        // -3 becomes 0. The explicit length 5 keeps the zero bytes in the expected value.
        QCOMPARE(TerminalProtocol::encodeResize(70000, -3), QByteArray("\x02\xff\xff\x00\x00", 5));
        QCOMPARE(TerminalProtocol::encodeResize(120, 40), QByteArray("\x02\x00\x78\x00\x28", 5));
        QCOMPARE(TerminalProtocol::encodePing(), QByteArray("\x08"));
        QCOMPARE(TerminalProtocol::encodeHistoryMore(), QByteArray("\x0c"));
        QCOMPARE(TerminalProtocol::encodeDetach(), QByteArray("\x07"));
        const QString long3 = QString(5000, QLatin1Char('x'));
        // One opcode byte plus 5000 characters of one byte each: this text is not cut at 4096
        // bytes as a render anomaly is.
        QCOMPARE(TerminalProtocol::encodeContentParity(long3).size(), 5001);
    }

    void renderAnomalyIsCutAtBytes()
    {
        const QByteArray ascii = TerminalProtocol::encodeRenderAnomaly(QString(5000, QLatin1Char('a')));
        // The limit of 4096 bytes applies to the text alone; the opcode byte comes on top.
        QCOMPARE(ascii.size(), 4097);
        QCOMPARE(ascii.at(0), char(20));
        // 2000 three-byte characters: the last kept one is cut after its first byte.
        const QByteArray wide = TerminalProtocol::encodeRenderAnomaly(QString(2000, QChar(0x4e2d)));
        QCOMPARE(wide.size(), 4097);
        // 4096 bytes hold 1365 whole characters (4095 bytes) and one byte more. U+4E2D is e4 b8 ad
        // in UTF-8, so the frame ends with ad, the end of character 1365, and e4, the start of the
        // next.
        QCOMPARE(wide.right(2), QByteArray("\xad\xe4"));
    }

    void mouseModeJsonKeepsOnlyPresentKeys()
    {
        TerminalProtocol::MouseModePayload mode;
        mode.enabled = false;
        // Keys without a value must be left out, not written as null or false.
        QCOMPARE(mode.toJson(), QByteArray(R"({"enabled":false})"));
        mode.applicationCursor = true;
        // A key that toJson left out has to come back as unset, or the decoded payload would
        // differ from the one sent.
        QCOMPARE(TerminalProtocol::decode(QByteArray(1, char(17)) + mode.toJson()).mouseMode, mode);
    }
};

VORLIX_TEST_MAIN_CORE(TerminalProtocolTest)
#include "TerminalProtocolTest.moc"
