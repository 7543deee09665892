// The relay terminal attach request: its WebSocket address and query, and
// which token it carries for this Mac's own daemon and for another Mac.
#include "support/TestMain.h"

#include <RelayClientCore/RelayClient.h>

#include <QUrlQuery>

// The tables below store optional strings as QVariant values, which needs the type declared before
// its first use. The macro specialises a Qt template, so it stands outside the anonymous
// namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A token whose "exp" is `exp` (seconds since 1970).
QString jwtExpiringAt(qint64 exp)
{
    const QByteArray claims = QByteArray("{\"exp\":") + QByteArray::number(exp) + '}';
    // Only the middle of the three dot-separated parts depends on `exp`. It is base64url without
    // padding, the form JWT parts take; ordinary base64 could put in "+", "/" or "=".
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.")
        + QString::fromLatin1(claims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".sig");
}

std::function<std::optional<QString>()> daemonToken(std::optional<QString> token)
{
    // The token is captured by value, so the function can outlive this call. Without a token it is
    // still a callable that returns nothing; an empty std::function would throw when called.
    return [token] { return token; };
}

// Keeps the order in which the keys appear and any repeats, which a map or set would lose; the
// order is what the test compares.
QStringList queryKeys(const QUrl &url)
{
    QStringList keys;
    for (const auto &item : QUrlQuery(url).queryItems())
        keys << item.first;
    return keys;
}

} // namespace

class RelayTerminalAttachRequestTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void schemesAndPath_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https") << QStringLiteral("https://relay.example.com") << QStringLiteral("wss://relay.example.com/api/terminal/attach");
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:9") << QStringLiteral("ws://127.0.0.1:9/api/terminal/attach");
        // Covers two things at once: the scheme is recognised whatever its case, and a base ending
        // in a slash does not lead to a double slash before "api".
        QTest::newRow("capitals") << QStringLiteral("HTTPS://relay.example.com/") << QStringLiteral("wss://relay.example.com/api/terminal/attach");
        // The base's own path stays in front of the endpoint's path instead of being replaced by
        // it, so a relay can sit below a prefix.
        QTest::newRow("base with a path") << QStringLiteral("https://example.com/relay/") << QStringLiteral("wss://example.com/relay/api/terminal/attach");
    }

    void schemesAndPath()
    {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        const QUrl url = RelayClient::terminalAttachURL(QUrl(base), QStringLiteral("%1"), std::nullopt, std::nullopt,
                                                        QStringLiteral("owned"), false, std::nullopt, std::nullopt,
                                                        std::nullopt, std::nullopt);
        QCOMPARE(url.adjusted(QUrl::RemoveQuery).toString(), expected);
    }

    void queryOrderAndValues()
    {
        const QUrl base(QStringLiteral("https://relay.example.com"));
        const QUrl minimal = RelayClient::terminalAttachURL(base, QStringLiteral("%1"), std::nullopt, std::nullopt,
                                                            QStringLiteral("owned"), false, std::nullopt, std::nullopt,
                                                            std::nullopt, std::nullopt);
        // Absent values leave no key behind, and neither does the false flag. The percent sign of
        // the pane id is itself encoded, so "%1" travels as "%251" and decodes back to "%1".
        QCOMPARE(minimal.query(QUrl::FullyEncoded), QStringLiteral("paneId=%251&mode=owned"));

        // The pane id holds a space, a percent sign, an ampersand and an equals sign, each of
        // which has to be encoded to survive in a query.
        const QUrl full = RelayClient::terminalAttachURL(
            base, QStringLiteral("%12 &x=y"), 120, 40, QStringLiteral("Owned"), true, 7, 500, false,
            QMap<QString, QString>{{QStringLiteral("openId"), QStringLiteral("AB")},
                                   {QStringLiteral("openReason"), QStringLiteral("a b&c")}});
        // The context entries come last, after all fixed keys.
        QCOMPARE(queryKeys(full), QStringList({QStringLiteral("paneId"), QStringLiteral("cols"), QStringLiteral("rows"),
                                               QStringLiteral("mode"), QStringLiteral("open"), QStringLiteral("force"),
                                               QStringLiteral("daemonId"), QStringLiteral("historyLimit"),
                                               QStringLiteral("openId"), QStringLiteral("openReason")}));
        const QUrlQuery query(full);
        // Full decoding is asked for because the default form leaves an encoded percent sign as it
        // is, and the comparison would fail.
        QCOMPARE(query.queryItemValue(QStringLiteral("paneId"), QUrl::FullyDecoded), QStringLiteral("%12 &x=y"));
        // The call passed "Owned" together with a true flag, and the address carries "takeover",
        // not the text as given.
        QCOMPARE(query.queryItemValue(QStringLiteral("mode")), QStringLiteral("takeover"));
        QCOMPARE(query.queryItemValue(QStringLiteral("open")), QStringLiteral("0"));
        QCOMPARE(query.queryItemValue(QStringLiteral("force")), QStringLiteral("1"));
        QCOMPARE(query.queryItemValue(QStringLiteral("openReason"), QUrl::FullyDecoded), QStringLiteral("a b&c"));
        // Checked on the encoded text: a bare "&x=y" there would end the pane id early and add a
        // parameter named x.
        QVERIFY(!full.query(QUrl::FullyEncoded).contains(QLatin1String("&x=y")));
    }

    // For this Mac's own daemon the order is daemon token, then account. For another Mac it is a
    // valid account token, then the daemon token, then the expired account token.
    void bearerChoice_data()
    {
        // An hour on either side of now, so the time the test takes cannot change which token
        // counts as expired.
        const QString valid = jwtExpiringAt(QDateTime::currentSecsSinceEpoch() + 3600);
        const QString expired = jwtExpiringAt(QDateTime::currentSecsSinceEpoch() - 3600);
        QTest::addColumn<std::optional<QString>>("account");
        QTest::addColumn<bool>("ownDaemon");
        QTest::addColumn<std::optional<QString>>("daemon");
        QTest::addColumn<std::optional<QString>>("chosen");
        // A row value must have exactly the column's type, so the absent token is a typed
        // optional; a bare std::nullopt would not match.
        const std::optional<QString> none;
        const std::optional<QString> daemon = QStringLiteral("daemon-token");
        QTest::newRow("own daemon: daemon token even with a valid account")
            << std::optional(valid) << true << daemon << daemon;
        QTest::newRow("own daemon without daemon token: valid account") << std::optional(valid) << true << none
                                                                         << std::optional(valid);
        QTest::newRow("another Mac: valid account first") << std::optional(valid) << false << daemon << std::optional(valid);
        QTest::newRow("another Mac, expired account: daemon token") << std::optional(expired) << false << daemon << daemon;
        // With nothing better at hand the expired token is still sent instead of no token.
        QTest::newRow("another Mac, expired account, no daemon token: the expired one")
            << std::optional(expired) << false << none << std::optional(expired);
        // The text has no readable expiry, so it ranks behind the daemon token exactly as an
        // expired one does.
        QTest::newRow("unreadable account token counts as expired")
            << std::optional(QStringLiteral("opaque")) << false << daemon << daemon;
        QTest::newRow("no tokens at all") << none << true << none << none;
    }

    void bearerChoice()
    {
        QFETCH(std::optional<QString>, account);
        QFETCH(bool, ownDaemon);
        QFETCH(std::optional<QString>, daemon);
        QFETCH(std::optional<QString>, chosen);
        QCOMPARE(RelayClient::terminalMirrorBearer(account, ownDaemon, daemonToken(daemon)), chosen);
    }
};

VORLIX_TEST_MAIN_CORE(RelayTerminalAttachRequestTest)
#include "RelayTerminalAttachRequestTest.moc"
