#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What tmux reports about the target pane for one wheel step, and the tmux
// commands the step becomes: copy-mode scrolling, a mouse report for a
// program that asked for mouse input, or arrow keys on the alternate screen.
struct EmulatorWheelPaneState {
    bool alternateOn = false;
    bool mouseAnyFlag = false;
    bool mouseSgrFlag = false;
    bool mouseUtf8Flag = false;
    bool paneInMode = false;
    int paneWidth = 1;
    int paneHeight = 1;
    int paneLeft = 0;
    int paneTop = 0;

    // The display-message format whose reply `fromReply` reads.
    static QString queryFormat();
    // Nine integers in the order above; none when there are not exactly nine
    // or the width or height is below 1.
    static std::optional<EmulatorWheelPaneState> fromReply(const QString &reply);

    // Mouse-report modifier bits.
    static constexpr int controlModifier = 16;
    static constexpr int optionModifier = 8;

    // The commands for one step of `lines` (positive upwards) with the pointer
    // over cell (col, row) of the viewer and the viewer's view of the window
    // beginning at (originCol, originRow).
    QList<QStringList> commands(const QString &pane, int lines, int col, int row, bool history, int modifiers,
                                int originCol, int originRow) const;

    // The bytes of one wheel report in the pane's mouse encoding.
    QByteArray mouseReport(bool up, int x, int y, int modifiers) const;

    bool operator==(const EmulatorWheelPaneState &) const = default;
};
