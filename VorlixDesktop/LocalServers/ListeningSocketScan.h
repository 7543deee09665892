#pragma once

#include "LiveListen.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <chrono>
#include <cstdint>

class ProcessRunner;

// This computer's listening TCP sockets on ports 1024 and above, by port:
// from `ss -Htlnp` (names and process ids of the user's own processes), or,
// when ss cannot run or does not answer in time, from /proc/net/tcp and
// /proc/net/tcp6 (addresses only). Per port the first socket listed wins,
// unless a later one is reachable from the network and it is not.
class ListeningSocketScan {
public:
    using Table = QMap<int64_t, LiveListen>;

    static constexpr std::chrono::milliseconds defaultLimit{5000};

    // Blocks: run it off the main thread.
    static Table scan(ProcessRunner &runner, std::chrono::milliseconds limit = defaultLimit);

    static Table parseSs(const QByteArray &output);
    static Table parseProcNet(const QByteArray &tcp, const QByteArray &tcp6);

    // "0.0.0.0", "::" or "[::]": every interface.
    static bool isReachable(const QString &host);
    // 127.0.0.0/8 and ::1, bracketed or not (IPv4-mapped included).
    static bool isLoopback(const QString &host);

private:
    static void offer(Table &table, int64_t port, const LiveListen &listen);
    static void readProcNet(Table &table, const QByteArray &text, bool v6);
};
