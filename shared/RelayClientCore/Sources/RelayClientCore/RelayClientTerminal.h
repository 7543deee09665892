#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

// The live terminal's relay attach request: its address and its bearer.
// Pure functions, reached as RelayClient's.
class RelayClientTerminal {
public:
    // The terminal WebSocket address: "/api/terminal/attach" under the base
    // (https becomes wss, http becomes ws) with the query keys paneId, cols,
    // rows, mode ("owned" only when asked exactly, else "takeover"), open
    // ("1"/"0"), force ("1" only when on), daemonId, historyLimit and then the
    // open-latency context, each value encoded.
    static QUrl terminalAttachURL(const QUrl &base, const QString &paneId, std::optional<int64_t> cols,
                                  std::optional<int64_t> rows, const QString &mode, bool force,
                                  std::optional<int64_t> daemonId, std::optional<int64_t> historyLimit,
                                  std::optional<bool> open, const std::optional<QMap<QString, QString>> &openLatency);
    // The token a terminal attach sends: for this Mac's own daemon the
    // daemon's token first; otherwise a valid account token first, then the
    // daemon's; an expired account token as a last resort; none without any.
    static std::optional<QString>
    terminalMirrorBearer(const std::optional<QString> &credentialBearer, bool attachingToOwnDaemon,
                         const std::function<std::optional<QString>()> &readDaemonToken = {},
                         const QDateTime &now = QDateTime::currentDateTimeUtc());

protected:
    RelayClientTerminal() = default;
};
