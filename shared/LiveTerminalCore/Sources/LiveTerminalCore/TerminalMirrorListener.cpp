/*
 * Routes a decoded frame by its kind to the matching listener callback, passing on just the fields
 * which that kind fills. The calls are made directly on the caller's thread, before deliver()
 * returns. onRefused and onReconnecting match no frame kind, so a transport has to call them
 * itself.
 */
#include "TerminalMirrorListener.h"

void TerminalMirrorListener::deliver(TerminalMirrorListener *listener, const TerminalProtocol::Frame &frame,
                                     bool withPongMode)
{
    if (!listener)
        return;
    using Kind = TerminalProtocol::Frame::Kind;
    switch (frame.kind) {
    case Kind::Output:
        listener->onOutput(frame.bytes);
        break;
    case Kind::Ready:
        listener->onReady(frame.ready);
        break;
    case Kind::Exit:
        listener->onExit(frame.exit);
        break;
    case Kind::Error:
        listener->onError(frame.error.message);
        break;
    case Kind::Geometry:
        listener->onGeometry(frame.cols, frame.rows);
        break;
    case Kind::History:
        listener->onHistory(frame.bytes);
        break;
    case Kind::HistoryEnd:
        listener->onHistoryEnd();
        break;
    case Kind::HistoryOlder:
        listener->onHistoryOlder(frame.bytes);
        break;
    case Kind::HistoryOlderEnd:
        listener->onHistoryOlderEnd(frame.olderEnd.atTop, frame.olderEnd.lines);
        break;
    case Kind::Pong:
        // The optional is tested before it is dereferenced; a pong without a mode is valid and
        // simply reports nothing.
        if (withPongMode && frame.pong.mode && !frame.pong.mode->isEmpty())
            listener->onPongMode(*frame.pong.mode);
        break;
    case Kind::MouseMode:
        // One frame makes two calls: the first carries just the on/off flag, the second the whole
        // payload with its optional fields.
        listener->onMouseMode(frame.mouseMode.enabled);
        listener->onDesktopWheelMode(frame.mouseMode);
        break;
    case Kind::Ping:
    case Kind::Unknown:
        break;
    }
}
