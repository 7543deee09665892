#pragma once

// Remembers that the terminal view has just entered terminal mode, so the
// next attach is sent as an explicit open.
struct TerminalModeEnterLatch {
    bool pending = false;
    bool lastMode = false;

    // Records the current terminal-mode flag; entering the mode sets `pending`.
    void observe(bool terminalMode)
    {
        if (terminalMode && !lastMode)
            pending = true;
        lastMode = terminalMode;
    }
    bool operator==(const TerminalModeEnterLatch &) const = default;
};
