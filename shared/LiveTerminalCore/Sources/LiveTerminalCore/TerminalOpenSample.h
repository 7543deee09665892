#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The measurement of one pane open, from the user's choice of a pane to the
// first readable frame in the terminal page: its context travels with every
// attach request of the surface, and one report frame (opcode 18) ends it.
// Which opens are sampled is decided by TerminalOpenSelection::begin.
struct TerminalOpenSample {
    QString openId;  // 32 upper-case hex digits
    double tapAtMonotonicMs = 0;
    QString clientTapAtUtc;
    QString clientBuild;  // "<short version>+<build>"
    QString reason;       // "user_open", "surface_created"
    std::optional<QString> firstReceiveAtUtc;
    bool reported = false;

    bool operator==(const TerminalOpenSample &) const = default;

    // A new sample started now.
    static TerminalOpenSample start(const QString &reason, const QString &clientBuild);

    // The attach request's context: openId, parentOpenId, tapAtMonotonicMs,
    // clientTapAtUtc, clientBuild, clientPlatform and openReason (the given
    // reason, else the sample's).
    QMap<QString, QString> context(const std::optional<QString> &reason = std::nullopt) const;

    // The report: byte 18 and a compact JSON object with openId, the time of
    // the first readable frame (monotonic and UTC) and, when known, the time
    // of the first received output.
    QByteArray completionFrame() const;

    // The monotonic clock in milliseconds (uptime-based, steady).
    static double monotonicNowMs();
    // ISO 8601 in UTC with milliseconds, e.g. 2026-03-01T09:15:02.481Z.
    static QString utcNow();
    // The shortest text that reads back as the same double; integral values
    // keep one zero after the point ("1234.0").
    static QString shortestDecimal(double value);
    // "macos" on the wire: the peers expect it from a desktop client.
    static constexpr char clientPlatform[] = "macos";
};
