#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <cstdint>
#include <optional>

// The binary frame format in which one terminal pane is exchanged with its
// peer (the relay's terminal WebSocket or the daemon's terminal-attach
// stream): one opcode byte, then a payload running to the end of the message.
// Integers are unsigned 16-bit big-endian, text is UTF-8, structured payloads
// are one JSON object. Pure functions only; a malformed frame decodes to a
// value the transports pass on, it never throws.
class TerminalProtocol {
public:
    struct Op {
        static constexpr quint8 input = 1;
        static constexpr quint8 resize = 2;
        static constexpr quint8 output = 3;
        static constexpr quint8 ready = 4;
        static constexpr quint8 exit = 5;
        static constexpr quint8 error = 6;
        static constexpr quint8 detach = 7;
        static constexpr quint8 ping = 8;
        static constexpr quint8 geometry = 9;
        static constexpr quint8 history = 10;
        static constexpr quint8 historyEnd = 11;
        static constexpr quint8 historyMore = 12;
        static constexpr quint8 historyOlder = 13;
        static constexpr quint8 historyOlderEnd = 14;
        static constexpr quint8 renderAnomaly = 20;
        static constexpr quint8 pong = 15;
        static constexpr quint8 contentParity = 16;
        static constexpr quint8 mouseMode = 17;
    };
    // The open-latency report (system to peer); its JSON belongs to TerminalOpenSample.
    static constexpr quint8 openLatencyReportOpcode = 18;
    static constexpr qsizetype renderAnomalyLimit = 4096;

    // The peer has attached the pane. `mode` is always "owned" or "takeover".
    struct ReadyPayload {
        QString paneId;
        int64_t cols = 0;
        int64_t rows = 0;
        QString mode = QStringLiteral("takeover");
        bool operator==(const ReadyPayload &) const = default;
    };
    // The peer ended the session.
    struct ExitPayload {
        std::optional<int64_t> code;
        std::optional<QString> reason;
        bool operator==(const ExitPayload &) const = default;
    };
    // The peer refused or failed the session.
    struct ErrorPayload {
        QString message;
        bool operator==(const ErrorPayload &) const = default;
    };
    // An older-history page is complete.
    struct HistoryOlderEndPayload {
        bool atTop = true;
        int64_t lines = 0;
        bool operator==(const HistoryOlderEndPayload &) const = default;
    };
    // Answer to a heartbeat ping; `mode` absent, "owned" or "takeover".
    struct PongPayload {
        std::optional<QString> mode;
        bool operator==(const PongPayload &) const = default;
    };
    // The pane's mouse and cursor-key modes.
    struct MouseModePayload {
        bool enabled = false;
        std::optional<bool> alternate;
        std::optional<QString> mouseEncoding;
        std::optional<bool> applicationCursor;
        bool operator==(const MouseModePayload &) const = default;
        // Compact JSON: "enabled" always, each optional key only when present.
        QByteArray toJson() const;
    };

    // A decoded received frame: one case, with the fields of that case set.
    struct Frame {
        enum class Kind {
            Output, Ready, Exit, Error, Geometry, History, HistoryOlder, HistoryOlderEnd, Pong, MouseMode,
            Unknown, Ping, HistoryEnd
        };
        Kind kind = Kind::Unknown;
        QByteArray bytes;             // Output, History, HistoryOlder
        ReadyPayload ready;           // Ready
        ExitPayload exit;             // Exit
        ErrorPayload error;           // Error
        int64_t cols = 0;             // Geometry
        int64_t rows = 0;             // Geometry
        HistoryOlderEndPayload olderEnd;  // HistoryOlderEnd
        PongPayload pong;             // Pong
        MouseModePayload mouseMode;   // MouseMode
        int64_t opcode = -1;          // Unknown: the opcode, or -1 for an empty message

        bool operator==(const Frame &) const = default;

        static Frame withBytes(Kind kind, QByteArray bytes);
        static Frame ofReady(ReadyPayload payload);
        static Frame ofExit(ExitPayload payload);
        static Frame ofError(QString message);
        static Frame ofGeometry(int64_t cols, int64_t rows);
        static Frame ofOlderEnd(HistoryOlderEndPayload payload);
        static Frame ofPong(PongPayload payload);
        static Frame ofMouseMode(MouseModePayload payload);
        static Frame ofUnknown(int64_t opcode);
        static Frame ofKind(Kind kind);  // Ping, HistoryEnd
    };

    // Exit reasons the system acts on (compared exactly).
    static constexpr QLatin1String promoteRetryReason{"peer_exited_retry"};
    static constexpr QLatin1String displacedInputIdleReason{"displaced_input_idle"};
    static constexpr QLatin1String displacedByOpenReason{"displaced_by_open"};
    static constexpr QLatin1String displacedByOtherDeviceReason{"displaced_by_other_device"};
    static constexpr QLatin1String takeoverAvailableReason{"takeover_available"};

    static QByteArray encodeInput(const QByteArray &bytes);
    // Each value clamped into 0...65535.
    static QByteArray encodeResize(int64_t cols, int64_t rows);
    // The first 4096 UTF-8 bytes of the text (a character may be cut).
    static QByteArray encodeRenderAnomaly(const QString &text);
    static QByteArray encodePing();
    static QByteArray encodeHistoryMore();
    static QByteArray encodeContentParity(const QString &text);
    static QByteArray encodeDetach();

    static Frame decode(const QByteArray &message);
};
