/*
 * Builds outgoing frames and turns received messages into Frame values, keeping no state between
 * calls. decode() splits off the opcode, then passes the bytes on or has readPayload() run a
 * lambda that picks the JSON fields. The result of a malformed payload depends on the opcode:
 * READY, ERROR and GEOMETRY become an error, EXIT stays an exit, the end of an older-history page
 * and a pong fall back to defaults, and a mouse mode becomes unknown. The Frame factories set the
 * kind and its own fields and leave the others at their defaults, which keeps comparison with ==
 * meaningful.
 */
#include "TerminalProtocol.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

QByteArray withOpcode(quint8 opcode, const char *payload, qsizetype size)
{
    QByteArray frame;
    frame.reserve(size + 1);
    frame.append(char(opcode));
    frame.append(payload, size);
    return frame;
}

QByteArray singleByte(quint8 opcode)
{
    return QByteArray(1, char(opcode));
}

// The payload as one JSON object, read strictly; nothing when it is unusable.
template <typename T, typename Read>
std::optional<T> readPayload(const QByteArray &payload, Read read)
{
    // An empty payload counts as unusable, like broken JSON; a caller for which empty is valid,
    // such as the pong case, must test for it first.
    if (payload.isEmpty())
        return std::nullopt;
    const std::optional<nlohmann::json> object = JsonReader::parseObject(payload);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    T value = read(reader);
    // The lambdas read their fields without checking each one; this single test afterwards
    // discards the whole value if the reader recorded a failure.
    if (!reader.ok())
        return std::nullopt;
    return value;
}

// Only the exact text "owned" grants that mode; an empty, unknown or differently cased value
// becomes "takeover".
QString normalizedMode(const QString &mode)
{
    return mode == QLatin1String("owned") ? QStringLiteral("owned") : QStringLiteral("takeover");
}

} // namespace

QByteArray TerminalProtocol::MouseModePayload::toJson() const
{
    // Absent optionals leave their key out instead of writing null or false, so a reader can tell
    // "not stated" from "off".
    nlohmann::json object{{"enabled", enabled}};
    if (alternate)
        object["alternate"] = *alternate;
    if (mouseEncoding)
        object["mouseEncoding"] = mouseEncoding->toStdString();
    if (applicationCursor)
        object["applicationCursor"] = *applicationCursor;
    return QByteArray::fromStdString(object.dump());
}

// Meant for the kinds that carry raw bytes: Output, History and HistoryOlder.
TerminalProtocol::Frame TerminalProtocol::Frame::withBytes(Kind kind, QByteArray bytes)
{
    Frame f;
    f.kind = kind;
    f.bytes = std::move(bytes);
    return f;
}

TerminalProtocol::Frame TerminalProtocol::Frame::ofReady(ReadyPayload payload)
{
    Frame f;
    f.kind = Kind::Ready;
    f.ready = std::move(payload);
    return f;
}

TerminalProtocol::Frame TerminalProtocol::Frame::ofExit(ExitPayload payload)
{
    Frame f;
    f.kind = Kind::Exit;
    f.exit = std::move(payload);
    return f;
}

TerminalProtocol::Frame TerminalProtocol::Frame::ofError(QString message)
{
    Frame f;
    f.kind = Kind::Error;
    f.error.message = std::move(message);
    return f;
}

TerminalProtocol::Frame TerminalProtocol::Frame::ofGeometry(int64_t cols, int64_t rows)
{
    Frame f;
    f.kind = Kind::Geometry;
    f.cols = cols;
    f.rows = rows;
    return f;
}

TerminalProtocol::Frame TerminalProtocol::Frame::ofOlderEnd(HistoryOlderEndPayload payload)
{
    Frame f;
    f.kind = Kind::HistoryOlderEnd;
    f.olderEnd = payload;
    return f;
}

TerminalProtocol::Frame TerminalProtocol::Frame::ofPong(PongPayload payload)
{
    Frame f;
    f.kind = Kind::Pong;
    f.pong = std::move(payload);
    return f;
}

TerminalProtocol::Frame TerminalProtocol::Frame::ofMouseMode(MouseModePayload payload)
{
    Frame f;
    f.kind = Kind::MouseMode;
    f.mouseMode = std::move(payload);
    return f;
}

// The wide signed type leaves room for -1, which no opcode byte can equal.
TerminalProtocol::Frame TerminalProtocol::Frame::ofUnknown(int64_t opcode)
{
    Frame f;
    f.kind = Kind::Unknown;
    f.opcode = opcode;
    return f;
}

TerminalProtocol::Frame TerminalProtocol::Frame::ofKind(Kind kind)
{
    Frame f;
    f.kind = kind;
    return f;
}

QByteArray TerminalProtocol::encodeInput(const QByteArray &bytes)
{
    return withOpcode(Op::input, bytes.constData(), bytes.size());
}

QByteArray TerminalProtocol::encodeResize(int64_t cols, int64_t rows)
{
    // Clamping comes before the narrowing cast, which would otherwise wrap 65536 round to 0.
    const auto clamp = [](int64_t v) { return quint16(std::clamp<int64_t>(v, 0, 65535)); };
    const quint16 c = clamp(cols);
    const quint16 r = clamp(rows);
    // High byte first: 300 columns are sent as 1, 44, since 1 * 256 + 44 = 300. decode() reads
    // geometry in the same order.
    const char payload[4] = {char(c >> 8), char(c & 0xff), char(r >> 8), char(r & 0xff)};
    return withOpcode(Op::resize, payload, 4);
}

QByteArray TerminalProtocol::encodeRenderAnomaly(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The limit applies to the encoded bytes, not characters, and leaves out the opcode, so a
    // frame has at most 4097 bytes.
    return withOpcode(Op::renderAnomaly, utf8.constData(), std::min(utf8.size(), renderAnomalyLimit));
}

QByteArray TerminalProtocol::encodePing()
{
    return singleByte(Op::ping);
}

QByteArray TerminalProtocol::encodeHistoryMore()
{
    return singleByte(Op::historyMore);
}

// Unlike a render anomaly, this text is sent at full length.
QByteArray TerminalProtocol::encodeContentParity(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return withOpcode(Op::contentParity, utf8.constData(), utf8.size());
}

QByteArray TerminalProtocol::encodeDetach()
{
    return singleByte(Op::detach);
}

TerminalProtocol::Frame TerminalProtocol::decode(const QByteArray &message)
{
    using Kind = Frame::Kind;
    if (message.isEmpty())
        return Frame::ofUnknown(-1);
    // The cast to quint8 matters where char is signed: byte 0xFF must read as 255, not -1.
    const quint8 opcode = quint8(message.at(0));
    // Lets through 3 to 17; input, resize and the opcodes above 17 come back as unknown with their
    // number kept.
    if (opcode < Op::output || opcode > Op::mouseMode)
        return Frame::ofUnknown(opcode);
    // Output and history are the hot path: one copy of the payload, no JSON.
    const QByteArray payload = message.size() >= 2 ? message.sliced(1) : QByteArray();
    switch (opcode) {
    case Op::output:
        return Frame::withBytes(Kind::Output, payload);
    case Op::ready: {
        // The size is required, and without it the frame becomes an error; a missing pane id
        // becomes an empty string and a missing mode "takeover".
        const auto ready = readPayload<ReadyPayload>(payload, [](JsonReader &r) {
            ReadyPayload p;
            p.paneId = r.optionalString("paneId").value_or(QString());
            p.cols = r.requiredInt("cols");
            p.rows = r.requiredInt("rows");
            p.mode = normalizedMode(r.optionalString("mode").value_or(QString()));
            return p;
        });
        if (!ready)
            return Frame::ofError(QStringLiteral("malformed READY frame"));
        return Frame::ofReady(*ready);
    }
    case Op::exit: {
        const auto exit = readPayload<ExitPayload>(payload, [](JsonReader &r) {
            return ExitPayload{r.optionalInt("code"), r.optionalString("reason")};
        });
        // Still reported as an exit, so the listener learns that the session ended even when the
        // details are unreadable.
        if (!exit)
            return Frame::ofExit(ExitPayload{std::nullopt, QStringLiteral("malformed EXIT frame")});
        return Frame::ofExit(*exit);
    }
    case Op::error: {
        const auto error = readPayload<ErrorPayload>(payload, [](JsonReader &r) {
            return ErrorPayload{r.requiredString("message")};
        });
        return Frame::ofError(error ? error->message : QStringLiteral("malformed ERROR frame"));
    }
    case Op::geometry: {
        // Four bytes are the minimum; any further bytes are ignored.
        if (payload.size() < 4)
            return Frame::ofError(QStringLiteral("malformed GEOMETRY frame"));
        const auto byte = [&payload](int i) { return int64_t(quint8(payload.at(i))); };
        // Bytes 0, 80, 0, 24 give 80 columns and 24 rows; going through quint8 keeps bytes above
        // 127 positive.
        return Frame::ofGeometry(byte(0) * 256 + byte(1), byte(2) * 256 + byte(3));
    }
    case Op::history:
        return Frame::withBytes(Kind::History, payload);
    case Op::historyEnd:
        return Frame::ofKind(Kind::HistoryEnd);
    case Op::historyOlder:
        return Frame::withBytes(Kind::HistoryOlder, payload);
    case Op::historyOlderEnd: {
        const auto end = readPayload<HistoryOlderEndPayload>(payload, [](JsonReader &r) {
            HistoryOlderEndPayload p;
            p.atTop = r.requiredBool("atTop");
            p.lines = r.requiredInt("lines");
            return p;
        });
        // An unreadable end still completes the page, as one that reached the top and brought 0
        // lines.
        return Frame::ofOlderEnd(end.value_or(HistoryOlderEndPayload{true, 0}));
    }
    case Op::ping:
        return Frame::ofKind(Kind::Ping);
    case Op::pong: {
        // A bare pong is a valid answer without a mode, so it skips the JSON reading.
        if (payload.isEmpty())
            return Frame::ofPong({});
        const auto pong = readPayload<PongPayload>(payload, [](JsonReader &r) {
            PongPayload p;
            // An absent mode stays absent here, whereas READY turns it into "takeover"; a
            // heartbeat answer thus reports no mode the peer did not send.
            if (const auto mode = r.optionalString("mode"))
                p.mode = normalizedMode(*mode);
            return p;
        });
        return Frame::ofPong(pong.value_or(PongPayload{}));
    }
    case Op::mouseMode: {
        const auto mode = readPayload<MouseModePayload>(payload, [](JsonReader &r) {
            MouseModePayload p;
            p.enabled = r.requiredBool("enabled");
            p.alternate = r.optionalBool("alternate");
            p.mouseEncoding = r.optionalString("mouseEncoding");
            p.applicationCursor = r.optionalBool("applicationCursor");
            return p;
        });
        // TerminalMirrorListener::deliver drops unknown frames, so an unreadable mode frame
        // triggers no mouse-mode callback.
        if (!mode)
            return Frame::ofUnknown(Op::mouseMode);
        return Frame::ofMouseMode(*mode);
    }
    default:
        // detach (7), historyMore (12), contentParity (16): frames the system only sends.
        return Frame::ofUnknown(opcode);
    }
}
