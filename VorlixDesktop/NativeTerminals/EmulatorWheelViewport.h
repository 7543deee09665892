#pragma once

#include <QString>

#include <optional>

// Where the panel's tmux client's view of the window begins: non-zero when
// the window is larger than the client's terminal.
struct EmulatorWheelViewport {
    int offsetX = 0;
    int offsetY = 0;

    // The list-clients format whose reply `fromClients` reads.
    static QString clientsFormat();
    // From the listing of the viewer session's clients: exactly one line of
    // five fields must name the client's pid, the session and the window.
    static std::optional<EmulatorWheelViewport> fromClients(const QString &clients, qint64 pid, const QString &session,
                                                            const QString &window);

    bool operator==(const EmulatorWheelViewport &) const = default;
};
