/*
 * Reads a pane's modes and geometry from one tmux reply and turns a wheel step into tmux argument
 * lists. The format's field order is the index order in fromReply, so the two must change
 * together. The choice of commands goes by priority: copy mode when history is asked for or the
 * pane is already in a mode, then a mouse report, then arrow keys, and copy mode again as the
 * fallback.
 */
#include "EmulatorWheelPaneState.h"

#include "TmuxOutput.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// One report coordinate or button in the UTF-8 mouse encoding.
void appendUtf8Coordinate(QByteArray &out, int value)
{
    if (value <= 127) {
        out.append(char(value));
        return;
    }
    // Two UTF-8 bytes carry 11 bits, hence the cap of 2047. For example, 200 becomes 0xC3 0x88.
    const int v = std::min(value, 2047);
    out.append(char(0xC0 | (v >> 6)));
    out.append(char(0x80 | (v & 0x3F)));
}

} // namespace

QString EmulatorWheelPaneState::queryFormat()
{
    return QStringLiteral("#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{mouse_utf8_flag} #{pane_in_mode} "
                          "#{pane_width} #{pane_height} #{pane_left} #{pane_top}");
}

std::optional<EmulatorWheelPaneState> EmulatorWheelPaneState::fromReply(const QString &reply)
{
    const QList<long long> v = TmuxOutput::integers(reply);
    // Width and height of at least 1 are needed later: commands clamps coordinates to 1..paneWidth
    // and 1..paneHeight, and std::clamp requires the upper bound not to be below the lower.
    if (v.size() != 9 || v[5] < 1 || v[6] < 1 || v[5] > INT_MAX || v[6] > INT_MAX)
        return std::nullopt;
    auto clampInt = [](long long value) { return int(std::clamp<long long>(value, INT_MIN, INT_MAX)); };
    EmulatorWheelPaneState state;
    state.alternateOn = v[0] == 1;
    state.mouseAnyFlag = v[1] == 1;
    state.mouseSgrFlag = v[2] == 1;
    state.mouseUtf8Flag = v[3] == 1;
    state.paneInMode = v[4] == 1;
    state.paneWidth = int(v[5]);
    state.paneHeight = int(v[6]);
    state.paneLeft = clampInt(v[7]);
    state.paneTop = clampInt(v[8]);
    return state;
}

QByteArray EmulatorWheelPaneState::mouseReport(bool up, int x, int y, int modifiers) const
{
    const int button = (up ? 64 : 65) + modifiers;
    QByteArray report("\x1b[");
    // SGR writes plain decimal numbers and so needs no cap. The other encodings add 32 to each
    // value; the last has a single byte for each, so coordinates above 223 are all sent as 255.
    if (mouseSgrFlag) {
        report += '<' + QByteArray::number(button) + ';' + QByteArray::number(x) + ';' + QByteArray::number(y) + 'M';
    } else if (mouseUtf8Flag) {
        report += 'M';
        appendUtf8Coordinate(report, button + 32);
        appendUtf8Coordinate(report, x + 32);
        appendUtf8Coordinate(report, y + 32);
    } else {
        report += 'M';
        report.append(char(std::min(button + 32, 255)));
        report.append(char(std::min(x + 32, 255)));
        report.append(char(std::min(y + 32, 255)));
    }
    return report;
}

QList<QStringList> EmulatorWheelPaneState::commands(const QString &pane, int lines, int col, int row, bool history,
                                                    int modifiers, int originCol, int originRow) const
{
    if (lines == 0)
        return {};
    const QString n = QString::number(std::abs(lines));
    const bool up = lines > 0;
    auto copyModeScrolling = [&]() -> QList<QStringList> {
        if (up) {
            QList<QStringList> commands;
            if (!paneInMode)
                commands.append({QStringLiteral("copy-mode"), QStringLiteral("-e"), QStringLiteral("-t"), pane});
            commands.append({QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("-X"),
                             QStringLiteral("-N"), n, QStringLiteral("scroll-up")});
            return commands;
        }
        if (paneInMode) {
            return {{QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("-X"), QStringLiteral("-N"), n,
                     QStringLiteral("scroll-down")}};
        }
        return {};  // a pane at its live end cannot scroll down
    };
    if (history || paneInMode)
        return copyModeScrolling();
    if (mouseAnyFlag) {
        // Adding the origin turns a viewer cell into a window cell, and subtracting the pane's
        // edge makes it a pane cell, counted from 1. Column 5 with origin 10 and paneLeft 12 gives
        // 4.
        const int x = std::clamp(col + originCol - paneLeft + 1, 1, paneWidth);
        const int y = std::clamp(row + originRow - paneTop + 1, 1, paneHeight);
        const QByteArray report = mouseReport(up, x, y, modifiers);
        QStringList command{QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("-H")};
        // The report is repeated once per line within a single send-keys command, each byte as two
        // hex digits because of -H; escape becomes 1b.
        for (int i = 0; i < std::abs(lines); ++i) {
            for (char byte : report)
                command << QString::fromLatin1(QByteArray(1, byte).toHex());
        }
        return {command};
    }
    if (alternateOn) {
        return {{QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("-N"), n,
                 up ? QStringLiteral("Up") : QStringLiteral("Down")}};
    }
    return copyModeScrolling();
}
