// Terminal frames from a peer: decoding never fails, a decoded frame keeps
// its opcode's kind or falls back as documented, and what the system sends
// back (mouse-mode JSON for the page) decodes to the same value.
#include <LiveTerminalCore/TerminalProtocol.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray message(reinterpret_cast<const char *>(data), qsizetype(size));
    const TerminalProtocol::Frame frame = TerminalProtocol::decode(message);
    using Kind = TerminalProtocol::Frame::Kind;
    if (message.isEmpty() && (frame.kind != Kind::Unknown || frame.opcode != -1))
        __builtin_trap();
    if (frame.kind == Kind::Output && frame.bytes != message.mid(1))
        __builtin_trap();
    if (frame.kind == Kind::Ready && frame.ready.mode != QLatin1String("owned") && frame.ready.mode != QLatin1String("takeover"))
        __builtin_trap();
    if (frame.kind == Kind::Geometry && (frame.cols < 0 || frame.cols > 65535 || frame.rows < 0 || frame.rows > 65535))
        __builtin_trap();
    if (frame.kind == Kind::MouseMode) {
        const QByteArray again = QByteArray(1, char(TerminalProtocol::Op::mouseMode)) + frame.mouseMode.toJson();
        if (!(TerminalProtocol::decode(again) == frame))
            __builtin_trap();
    }
    return 0;
}
