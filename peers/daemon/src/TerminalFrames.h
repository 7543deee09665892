#pragma once

#include <QByteArray>

#include <nlohmann/json_fwd.hpp>

// The binary terminal frames carried inside "terminal-attach" events and
// "terminal-input" requests: one opcode byte, then the payload.
namespace TerminalFrames {

enum Op : unsigned char {
    Input = 1,
    Resize = 2,
    Output = 3,
    Ready = 4,
    Exit = 5,
    Error = 6,
    Detach = 7,
    Ping = 8,
    Geometry = 9,
    History = 10,
    HistoryEnd = 11,
    HistoryMore = 12,
    HistoryOlder = 13,
    HistoryOlderEnd = 14,
    Pong = 15,
    ContentParity = 16,
    MouseMode = 17,
};

QByteArray frame(Op op, const QByteArray &payload = {});
QByteArray jsonFrame(Op op, const nlohmann::json &payload);
QByteArray geometry(int cols, int rows);

// Columns and rows of a resize frame; false when the payload is too short.
bool readResize(const QByteArray &payload, int *cols, int *rows);

} // namespace TerminalFrames
