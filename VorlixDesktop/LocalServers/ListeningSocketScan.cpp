/*
 * Lists listening TCP ports by running ss and parsing its lines, or by decoding the kernel's hex
 * socket tables when ss does not succeed. Both parsers reduce a line to a port and a LiveListen
 * and pass it to offer, which settles which socket stands for a port. The parsers work on the
 * bytes they are given; scan is what reaches the system.
 */
#include "ListeningSocketScan.h"

#include <Platform/ProcessRunner.h>

#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int64_t kLowestPort = 1024;
constexpr qint64 kMaxProcNetBytes = 16 * 1024 * 1024;

// An unreadable file gives empty text, which parses to no sockets, so a machine without the IPv6
// table still lists its IPv4 sockets.
QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    // Files under /proc report no size: read until the end, within a bound.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kMaxProcNetBytes);
}

// "[fe80::1%eth0]" → "[fe80::1]", "127.0.0.53%lo" → "127.0.0.53".
QString withoutScope(const QString &host)
{
    const qsizetype percent = host.indexOf(QLatin1Char('%'));
    if (percent < 0)
        return host;
    const bool bracketed = host.endsWith(QLatin1Char(']'));
    return host.left(percent) + (bracketed ? QStringLiteral("]") : QString());
}

// QHostAddress does not parse the bracketed form, so isLoopback strips it first: "[::1]" becomes
// "::1".
QString unbracketed(const QString &host)
{
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        return host.mid(1, host.size() - 2);
    return host;
}

// One "ADDR:PORT" of /proc/net/tcp{,6}: 32-bit words in host order, as hex.
std::optional<std::pair<QString, int64_t>> procAddress(const QByteArray &field, bool v6)
{
    const qsizetype colon = field.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    bool okPort = false;
    const int64_t port = field.mid(colon + 1).toLongLong(&okPort, 16);
    // An IPv4 address is one word of 8 digits, an IPv6 address four words or 32 digits. Another
    // length is refused here because the 16-byte memcpy below relies on it.
    const QByteArray hex = field.left(colon);
    if (!okPort || hex.size() != (v6 ? 32 : 8))
        return std::nullopt;
    QByteArray bytes;
    // On a little-endian machine "0100007F" parses to 0x0100007F, whose bytes in memory are 7F 00
    // 00 01, that is 127.0.0.1.
    for (qsizetype word = 0; word < hex.size(); word += 8) {
        bool ok = false;
        const quint32 value = hex.mid(word, 8).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        // The kernel prints each word as this machine reads its bytes, so the
        // number's bytes in memory are the address's bytes in network order.
        bytes.append(reinterpret_cast<const char *>(&value), 4);
    }
    QHostAddress address;
    if (v6) {
        Q_IPV6ADDR raw;
        std::memcpy(raw.c, bytes.constData(), 16);
        address.setAddress(raw);
        return std::pair(QLatin1Char('[') + address.toString() + QLatin1Char(']'), port);
    }
    // QHostAddress takes an IPv4 address as a number in host order, so the network-order bytes 7F
    // 00 00 01 become 0x7F000001.
    address.setAddress(qFromBigEndian<quint32>(bytes.constData()));
    return std::pair(address.toString(), port);
}

} // namespace

void ListeningSocketScan::offer(Table &table, int64_t port, const LiveListen &listen)
{
    const auto existing = table.constFind(port);
    if (existing == table.constEnd() || (listen.reachable && !existing->reachable))
        table.insert(port, listen);
}

bool ListeningSocketScan::isReachable(const QString &host)
{
    return host == QLatin1String("0.0.0.0") || host == QLatin1String("::") || host == QLatin1String("[::]");
}

bool ListeningSocketScan::isLoopback(const QString &host)
{
    const QHostAddress address(unbracketed(host));
    return !address.isNull() && address.isLoopback();
}

ListeningSocketScan::Table ListeningSocketScan::parseSs(const QByteArray &output)
{
    // Takes the first process listed: users:(("node",pid=4321,fd=18)) gives node and 4321.
    static const QRegularExpression user(QStringLiteral(R"re(\("([^"]*)",pid=(\d+))re"));
    Table table;
    for (const QByteArray &rawLine : output.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).simplified();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char(' '));
        // State, receive and send queues, then the local address: the first
        // field with a colon (the peer address and users:(...) come after).
        qsizetype localIndex = -1;
        // In "LISTEN 0 511 [::1]:3000 [::]:*" this stops at index 3.
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (fields.at(i).contains(QLatin1Char(':')) && !fields.at(i).startsWith(QLatin1String("users:"))) {
                localIndex = i;
                break;
            }
        }
        if (localIndex < 0 || fields.at(0) != QLatin1String("LISTEN"))
            continue;
        const QString local = fields.at(localIndex);
        // The last colon separates the port, since an IPv6 host has colons of its own:
        // "[::1]:3000" splits into "[::1]" and 3000.
        const qsizetype colon = local.lastIndexOf(QLatin1Char(':'));
        bool okPort = false;
        const int64_t port = local.mid(colon + 1).toLongLong(&okPort);
        if (!okPort || port < kLowestPort)
            continue;
        QString host = withoutScope(local.left(colon));
        if (host.isEmpty() || host == QLatin1String("*"))
            host = QStringLiteral("0.0.0.0");
        LiveListen listen;
        listen.bindAddr = host;
        listen.reachable = isReachable(host);
        const qsizetype users = line.indexOf(QLatin1String("users:("));
        if (users >= 0) {
            // Searched in the whole line, not in one field, because a process name can contain
            // spaces. Without a match pid stays unset and process empty.
            const QRegularExpressionMatch match = user.match(line, users);
            if (match.hasMatch()) {
                listen.process = match.captured(1);
                listen.pid = match.captured(2).toLongLong();
            }
        }
        offer(table, port, listen);
    }
    return table;
}

void ListeningSocketScan::readProcNet(Table &table, const QByteArray &text, bool v6)
{
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        // sl local_address rem_address st ...; "0A" is LISTEN.
        if (fields.size() < 4 || fields.at(3) != "0A")
            continue;
        const auto local = procAddress(fields.at(1), v6);
        if (!local || local->second < kLowestPort)
            continue;
        LiveListen listen;
        listen.bindAddr = local->first;
        listen.reachable = isReachable(listen.bindAddr);
        offer(table, local->second, listen);
    }
}

ListeningSocketScan::Table ListeningSocketScan::parseProcNet(const QByteArray &tcp, const QByteArray &tcp6)
{
    Table table;
    // IPv4 goes first, so when both tables have a port with equal reach, the IPv4 address is kept.
    readProcNet(table, tcp, false);
    readProcNet(table, tcp6, true);
    return table;
}

ListeningSocketScan::Table ListeningSocketScan::scan(ProcessRunner &runner, std::chrono::milliseconds limit)
{
    ProcessRequest request;
    request.program = QStringLiteral("ss");
    request.arguments = {QStringLiteral("-Htlnp")};
    request.timeout = limit;
    const ProcessResult result = runner.run(request);
    // A successful ss that lists nothing yields an empty table and does not fall back to /proc.
    if (result.succeeded())
        return parseSs(result.standardOutput);
    return parseProcNet(readProcFile(QStringLiteral("/proc/net/tcp")), readProcFile(QStringLiteral("/proc/net/tcp6")));
}
