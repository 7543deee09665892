/*
 * Turns plain values into what the page shows and accepts: machine groups become picker rows,
 * typed text becomes a number or nothing, and a port's socket facts become a title, a scope line
 * and an address. No state is kept between calls. Texts are worded at the moment of the call, so
 * the results have to be computed again after a language change.
 */
#include "LocalServersRules.h"

#include "ListeningSocketScan.h"

#include <Foundation/LanguageManager.h>

#include <QHostAddress>

#include <limits>

namespace LocalServersRules {

namespace {

// White space other than line breaks: spaces, tabs and the other space separators.
bool isBlank(QChar c)
{
    // Unicode files the tab under control characters, not space separators, hence its own test.
    // Line feeds are control characters as well and so stay out.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

QList<MachinePickerItem> pickerItems(const QList<MachinePortsGroup> &machines)
{
    QList<MachinePickerItem> items;
    for (const MachinePortsGroup &g : machines) {
        MachinePickerItem item;
        item.id = g.daemonId;
        item.isLocal = g.isLocal;
        item.hostName = g.name();
        if (g.isLocal) {
            item.title = LanguageManager::text("macos.local_servers.this_mac");
            item.subtitle = LanguageManager::text("macos.my_macs_view.local_fast_socket_always_available") + QStringLiteral(" \u00B7 ")
                            + g.name();
            item.isOnline = true;
        } else {
            item.title = g.name();
            // A missing LAN address and a blank one both end as the plain relay wording.
            const QString lan = g.lanIp.value_or(QString()).trimmed();
            item.subtitle = lan.isEmpty() ? LanguageManager::text("local_servers.picker.via_relay")
                                          : LanguageManager::text("local_servers.picker.via_relay_lan", {lan});
            item.isOnline = g.isOnline;
        }
        items << item;
    }
    return items;
}

QString trimmedField(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

std::optional<int64_t> parsePort(const QString &input)
{
    const QString t = trimmedField(input);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    // Blank text and a lone sign stop here, since neither has a digit.
    if (i == t.size())
        return std::nullopt;
    // Accumulated as a negative number, so the 64-bit minimum fits too.
    int64_t value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = int(c - u'0');
        // Tested before the step, because signed overflow is undefined. Division truncates toward
        // zero: with value -922337203685477580, digit 8 gives the bound -922337203685477580 and
        // passes, reaching the minimum exactly, while digit 9 gives -922337203685477579 and is
        // refused.
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart: 9223372036854775808 is refused, but with a
        // minus sign it is accepted.
        if (value == std::numeric_limits<int64_t>::min())
            return std::nullopt;
        return -value;
    }
    return value;
}

QString portTitle(int64_t port, const QString &process)
{
    if (process.isEmpty())
        return LanguageManager::text("macos.local_servers.port_only", {QString::number(port)});
    return LanguageManager::text("macos.local_servers.port_with_label", {QString::number(port), process});
}

QString scopeText(bool listening, const QString &bindAddr)
{
    if (!listening)
        return LanguageManager::text("macos.local_servers.not_running");
    return ListeningSocketScan::isLoopback(bindAddr) ? LanguageManager::text("macos.local_servers.listening_localhost")
                                                     : LanguageManager::text("macos.local_servers.listening_all");
}

QUrl localOpenURL(int64_t port, const QString &bindAddr)
{
    QString bare = bindAddr.trimmed();
    // QHostAddress gets the address without URL brackets, so "[::1]" is parsed as "::1".
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    const QHostAddress address(bare);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setPath(QStringLiteral("/"));
    url.setPort(int(port));
    if (address == QHostAddress(QHostAddress::AnyIPv4))
        url.setHost(QStringLiteral("127.0.0.1"));
    else if (address.isNull() || address == QHostAddress(QHostAddress::AnyIPv6))
        url.setHost(QStringLiteral("localhost"));
    else
        url.setHost(address.toString());
    return url;
}

RowActions actions(RowKind kind, bool machineIsLocal, bool listening)
{
    RowActions a;
    a.open = listening;
    a.share = kind == RowKind::Discovered;
    a.remove = kind == RowKind::Pinned && machineIsLocal;
    return a;
}

QString rowKey(int64_t daemonId, int64_t port)
{
    // The computer's id keeps the same port on two computers apart: 7:3000 and 9:3000.
    return QString::number(daemonId) + QLatin1Char(':') + QString::number(port);
}

} // namespace LocalServersRules
