// The live terminal's relay attach request: its address and its bearer.
#include "RelayClient.h"

#include "DaemonTokenStore.h"
#include "JWTExpiry.h"
#include "RelayPath.h"

// Works on a copy of base: host and port stay, while path, scheme and query are replaced one after
// the other. A query already on base is lost.
QUrl RelayClientTerminal::terminalAttachURL(const QUrl &base, const QString &paneId, std::optional<int64_t> cols,
                                            std::optional<int64_t> rows, const QString &mode, bool force,
                                            std::optional<int64_t> daemonId, std::optional<int64_t> historyLimit,
                                            std::optional<bool> open,
                                            const std::optional<QMap<QString, QString>> &openLatency)
{
    QUrl url = base;
    QString path = url.path();
    // Trailing slashes go first so that the join has exactly one: "/relay/" becomes
    // "/relay/api/terminal/attach", and a bare "/" becomes "/api/terminal/attach".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/api/terminal/attach"));
    // A scheme other than http or https, such as an existing wss, is left as it is.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        url.setScheme(QStringLiteral("wss"));
    else if (scheme == QLatin1String("http"))
        url.setScheme(QStringLiteral("ws"));

    QList<QPair<QString, QString>> items{{QStringLiteral("paneId"), paneId}};
    if (cols)
        items.append({QStringLiteral("cols"), QString::number(*cols)});
    if (rows)
        items.append({QStringLiteral("rows"), QString::number(*rows)});
    items.append({QStringLiteral("mode"),
                  mode == QLatin1String("owned") ? QStringLiteral("owned") : QStringLiteral("takeover")});
    // An absent open sends no key, while false is sent as "0"; force differs, since its false is
    // not sent at all.
    if (open)
        items.append({QStringLiteral("open"), *open ? QStringLiteral("1") : QStringLiteral("0")});
    if (force)
        items.append({QStringLiteral("force"), QStringLiteral("1")});
    if (daemonId)
        items.append({QStringLiteral("daemonId"), QString::number(*daemonId)});
    if (historyLimit)
        items.append({QStringLiteral("historyLimit"), QString::number(*historyLimit)});
    if (openLatency) {
        // QMap iterates in key order, so equal contexts give the same address.
        for (auto it = openLatency->constBegin(); it != openLatency->constEnd(); ++it)
            items.append({it.key(), it.value()});
    }
    // RelayPath::query has already percent-encoded the items, so the text is handed over as
    // encoded; encoding it again would turn "%2F" into "%252F".
    url.setQuery(RelayPath::query(items), QUrl::StrictMode);
    return url;
}

// Tries the sources in order and returns the first usable one. With an expired account token and a
// daemon token, the daemon's is sent; with the expired token alone, that one is still sent.
std::optional<QString>
RelayClientTerminal::terminalMirrorBearer(const std::optional<QString> &credentialBearer, bool attachingToOwnDaemon,
                                          const std::function<std::optional<QString>()> &readDaemonToken,
                                          const QDateTime &now)
{
    // Reads the token at each call, and only when a step below needs it. An empty token counts as
    // none, so the search goes on instead of sending an empty bearer.
    const auto daemonToken = [&readDaemonToken]() -> std::optional<QString> {
        std::optional<QString> token = readDaemonToken ? readDaemonToken() : DaemonTokenStore::read();
        if (token && token->isEmpty())
            return std::nullopt;
        return token;
    };
    if (attachingToOwnDaemon) {
        if (auto token = daemonToken())
            return token;
    }
    if (credentialBearer && !JWTExpiry::isExpiredOrInvalid(*credentialBearer, now))
        return credentialBearer;
    // For the own daemon this is a second read, reached when the first found nothing and the
    // account token is absent, expired or unreadable.
    if (auto token = daemonToken())
        return token;
    return credentialBearer;
}
