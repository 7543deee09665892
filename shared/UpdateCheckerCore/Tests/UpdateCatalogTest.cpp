/*
 * Feeds hand-written catalogs to the parser and compares the verdict, the log lines and the
 * addresses built from a host. Each catalog is assembled as JSON text, with stable() supplying
 * well-formed entries and raw strings the damaged ones. A verdict is flattened into one
 * "kind:payload" string, so that a single table can cover failures, current builds and updates.
 * Expected log messages have to be announced before the parser runs. The last test covers the
 * label that shows a build number.
 */
#include "support/TestMain.h"

#include <UpdateCheckerCore/UpdateLabel.h>
#include <UpdateCheckerCore/UpdateParser.h>

#include <QTest>

// The release catalog read tolerantly and the verdict drawn from it.
class UpdateCatalogTest : public QObject {
    Q_OBJECT

    static QByteArray stable(const char *version, int build, const char *artifacts = "[]")
    {
        // The artifacts go in as raw JSON, unquoted and unchecked, so a row can pass a damaged
        // list. Version and build are not escaped either.
        return QByteArray("{\"version\":\"") + version + "\",\"build\":" + QByteArray::number(build)
            + ",\"channel\":\"stable\",\"artifacts\":" + artifacts + "}";
    }

private Q_SLOTS:
    void verdict_data()
    {
        QTest::addColumn<QByteArray>("catalog");
        QTest::addColumn<qint64>("ownBuild");
        QTest::addColumn<QString>("expected");  // kind:payload
        QTest::addColumn<int>("logged");        // lines about skipped elements

        // An empty array is a readable catalog without entries: it fails with the same message as
        // broken input, but logs nothing.
        QTest::newRow("empty array") << QByteArray("[]") << qint64(1) << "failed:Could not read the release catalog." << 0;
        // Valid JSON of the wrong shape: the one log line is about the top level, not about an
        // element.
        QTest::newRow("object") << QByteArray(R"({"version":"1"})") << qint64(1)
                                << "failed:Could not read the release catalog." << 1;
        QTest::newRow("not json") << QByteArray("<html>502</html>") << qint64(1)
                                  << "failed:Could not read the release catalog." << 1;
        QTest::newRow("only beta") << "[" + QByteArray(R"({"version":"9","build":90,"channel":"beta"})") + "]"
                                   << qint64(1) << "failed:No stable release found in the catalog." << 0;
        QTest::newRow("channel is case-sensitive")
            << "[" + QByteArray(R"({"version":"9","build":90,"channel":"Stable"})") + "]" << qint64(1)
            << "failed:No stable release found in the catalog." << 0;
        // Both entries have build 41, so the version "A" in the result shows which one was taken.
        QTest::newRow("equal builds: the first wins")
            << "[" + stable("A", 41) + "," + stable("B", 41) + "]" << qint64(40)
            << "available:A:41:https://relay.vorlix.com/downloads/" << 0;
        // The beta's build 50 is higher than 41 but does not count, so build 41 is already
        // current.
        QTest::newRow("own build equal")
            << "[" + stable("4.1", 41) + R"(,{"version":"5","build":50,"channel":"beta"}])" << qint64(41) << "current:41" << 0;
        // The payload is 45, this app's build, not the catalog's 41.
        QTest::newRow("own build newer carries its own")
            << "[" + stable("4.1", 41) + R"(,{"version":"5","build":50,"channel":"beta"}])" << qint64(45) << "current:45" << 0;
        // The AppImage comes second in the list, so taking the first artifact would give
        // notes.txt.
        QTest::newRow("AppImage preferred")
            << "[" + stable("2.0", 200, R"([{"name":"notes","filename":"notes.txt"},{"name":"app","filename":"Vorlix-2.0.AppImage"}])") + "]"
            << qint64(1) << "available:2.0:200:https://relay.vorlix.com/downloads/Vorlix-2.0.AppImage" << 0;
        QTest::newRow("else the first artifact")
            << "[" + stable("2.0", 200, R"([{"name":"zip","filename":"Vorlix-2.0.zip"},{"name":"pkg","filename":"Vorlix.pkg"}])") + "]"
            << qint64(1) << "available:2.0:200:https://relay.vorlix.com/downloads/Vorlix-2.0.zip" << 0;
        // The second artifact has no file name, which drops the whole list, a.AppImage included.
        // The address therefore ends at the folder.
        QTest::newRow("a bad artifact empties the list, the entry stays")
            << "[" + stable("2.0", 200, R"([{"name":"app","filename":"a.AppImage"},{"name":"broken"}])") + "]"
            << qint64(1) << "available:2.0:200:https://relay.vorlix.com/downloads/" << 0;
        // Four elements fail: a number, a string, an entry whose build is text and one without a
        // channel. Each logs one line, and the fifth element still gives the update.
        QTest::newRow("bad elements are skipped one by one")
            << "[7,\"x\"," + QByteArray(R"({"version":"3","build":"30","channel":"stable"})") + ","
                   + QByteArray(R"({"version":"3","build":30})") + "," + stable("2.0", 20) + "]"
            << qint64(3) << "available:2.0:20:https://relay.vorlix.com/downloads/" << 4;
        // The only entry is malformed, so nothing is left and the catalog counts as unreadable,
        // not as lacking a stable release.
        QTest::newRow("a non-integer build is malformed")
            << "[" + QByteArray(R"({"version":"3","build":30.5,"channel":"stable"})") + "]" << qint64(3)
            << "failed:Could not read the release catalog." << 1;
    }

    void verdict()
    {
        QFETCH(QByteArray, catalog);
        QFETCH(qint64, ownBuild);
        QFETCH(QString, expected);
        QFETCH(int, logged);
        // Each call expects one matching message and has to come before parse(). Qt Test fails the
        // row if an announced message does not appear, so the count is a lower limit on what is
        // logged.
        for (int i = 0; i < logged; ++i)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^release catalog: ")));
        const UpdateResult result = UpdateParser::parse(catalog, ownBuild, std::nullopt);
        QString actual;
        switch (result.kind) {
        case UpdateResult::Kind::Failed: actual = QStringLiteral("failed:") + result.message; break;
        case UpdateResult::Kind::UpToDate: actual = QStringLiteral("current:%1").arg(result.build); break;
        case UpdateResult::Kind::UpdateAvailable:
            actual = QStringLiteral("available:%1:%2:%3").arg(result.version).arg(result.build).arg(result.dmgURL.toString());
            break;
        // Checking and PendingRestart end here; no row expects "other", so either one fails the
        // comparison.
        default: actual = QStringLiteral("other"); break;
        }
        QCOMPARE(actual, expected);
    }

    // Each skipped element is logged with its position; an empty array is not.
    void skippedElementsAreLogged()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QCOMPARE(UpdateParser::decodeCatalog("[]").size(), 0);

        QTest::ignoreMessage(QtCriticalMsg, "release catalog: skipping entry at index 0 — not a JSON object");
        QTest::ignoreMessage(QtCriticalMsg, "release catalog: skipping entry at index 1 — not a JSON object");
        // The build is text, so the entry is refused, yet its channel is readable and gets named.
        // The next entry has no channel and is logged as "unknown".
        QTest::ignoreMessage(QtCriticalMsg, "release catalog: skipping malformed entry at index 2 (channel=beta)");
        QTest::ignoreMessage(QtCriticalMsg, "release catalog: skipping malformed entry at index 3 (channel=unknown)");
        // Indexes 0 to 3 are the bad elements announced above; only the entry with version "2" at
        // index 4 survives.
        const QList<ReleaseEntry> entries = UpdateParser::decodeCatalog(
            R"([1,"s",{"version":"1","build":"1","channel":"beta"},{"version":"1","build":1},)" + stable("2", 2) + "]");
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.constFirst().version, QStringLiteral("2"));

        QTest::ignoreMessage(QtCriticalMsg,
                             "release catalog: top-level JSON is not a decodable array — treating as empty");
        QCOMPARE(UpdateParser::decodeCatalog("{}").size(), 0);
    }

    // A bare host is reached over https; a pinned relay's origin keeps its
    // scheme and port.
    void addresses_data()
    {
        QTest::addColumn<QString>("host");  // "<none>": absent
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<QString>("downloads");
        QTest::newRow("absent") << "<none>" << "https://relay.vorlix.com/downloads/releases.json"
                                << "https://relay.vorlix.com/downloads/";
        QTest::newRow("spaces only") << "   " << "https://relay.vorlix.com/downloads/releases.json"
                                     << "https://relay.vorlix.com/downloads/";
        // White space goes from both ends, the line feed included; left in, it would become part
        // of the address.
        QTest::newRow("trimmed") << " relay.example.org\n" << "https://relay.example.org/downloads/releases.json"
                                 << "https://relay.example.org/downloads/";
        // The "://" marks an origin that is taken as it stands, so http is not raised to https and
        // port 9000 stays.
        QTest::newRow("custom relay keeps scheme and port")
            << "http://10.0.0.5:9000" << "http://10.0.0.5:9000/downloads/releases.json"
            << "http://10.0.0.5:9000/downloads/";
    }

    void addresses()
    {
        QFETCH(QString, host);
        QFETCH(QString, catalog);
        QFETCH(QString, downloads);
        // Keeps an absent host apart from one of only spaces, which a plain string column could
        // not express.
        const std::optional<QString> given = host == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(host);
        QCOMPARE(UpdateParser::releasesURLString(given), catalog);
        QCOMPARE(UpdateParser::downloadsBase(given), downloads);
        // Own build 1 is below the catalog's 2, so the verdict is an available update; a current
        // or failed one would carry no address to compare.
        const UpdateResult result =
            UpdateParser::parse("[" + stable("2", 2, R"([{"name":"a","filename":"V.AppImage"}])") + "]", 1, given);
        QCOMPARE(result.dmgURL.toString(), downloads + QStringLiteral("V.AppImage"));
    }

    void upToDateLabel()
    {
        QCOMPARE(UpdateLabel::upToDate(1234, QStringLiteral("Up to date (build %@)")),
                 QStringLiteral("Up to date (build 1234)"));
        // Seven digits show that no thousands separators are put in, and the template may be the
        // placeholder alone.
        QCOMPARE(UpdateLabel::upToDate(1234567, QStringLiteral("%@")), QStringLiteral("1234567"));
    }
};

VORLIX_TEST_MAIN_CORE(UpdateCatalogTest)
#include "UpdateCatalogTest.moc"
