/*
 * Builds byte strings of one opcode and its payload, and reads the sizes back out of a resize
 * payload.
 */
#include "TerminalFrames.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace TerminalFrames {

QByteArray frame(Op op, const QByteArray &payload)
{
    QByteArray out;
    out.reserve(payload.size() + 1);
    out.append(char(op));
    out.append(payload);
    return out;
}

QByteArray jsonFrame(Op op, const nlohmann::json &payload)
{
    return frame(op, QByteArray::fromStdString(payload.dump()));
}

QByteArray geometry(int cols, int rows)
{
    // Each size has two bytes, high byte first: 300 goes out as 1 and 44. A value outside the
    // range is pinned to its end, since the shifts would otherwise wrap it.
    cols = std::clamp(cols, 0, 65535);
    rows = std::clamp(rows, 0, 65535);
    QByteArray payload;
    payload.append(char((cols >> 8) & 0xff));
    payload.append(char(cols & 0xff));
    payload.append(char((rows >> 8) & 0xff));
    payload.append(char(rows & 0xff));
    return frame(Geometry, payload);
}

bool readResize(const QByteArray &payload, int *cols, int *rows)
{
    if (payload.size() < 4)
        return false;
    // A plain char may be signed, so a byte of 200 could otherwise read as -56.
    const auto b = [&](int i) { return int(static_cast<unsigned char>(payload[i])); };
    *cols = b(0) * 256 + b(1);
    *rows = b(2) * 256 + b(3);
    return true;
}

} // namespace TerminalFrames
