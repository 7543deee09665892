/*
 * Checks how RelaySettings picks a relay endpoint, stores it and writes it to the .env file.
 * Seeding reads a stored label, the .env file, a cached race winner and the locale, so a test must
 * put these in place before it builds a RelaySettings. All of them are process-wide state, which
 * init() resets before each test and each data row. The remaining tests follow one endpoint
 * through URL derivation, pinning, storage and a write and read back of the file.
 */
#include "AccountTestSupport.h"
#include "support/TestMain.h"

#include <Account/RelayLatencyRacer.h>
#include <Account/RelaySettings.h>

#include <QLocale>
#include <QTest>

using namespace AccountTestSupport;

class RelaySettingsTest : public QObject {
    Q_OBJECT
private:
    // The defaults keys that init() wipes. A test that stores another key has to list it here, or
    // its value leaks into the tests that run after it.
    static QStringList keys()
    {
        return {QString::fromLatin1(RelaySettings::labelKey), QString::fromLatin1(RelaySettings::customURLKey),
                QString::fromLatin1(RelayLatencyRacer::winnerKey), QString::fromLatin1(RelayLatencyRacer::winnerAtKey)};
    }
    static UserDefaults &ud() { return DesktopIsolation::defaults(); }

private Q_SLOTS:
    void initTestCase() { useBuiltInBases(); }
    // Qt Test runs this before each data row too, so a label, file or Chinese locale left by one
    // row cannot seed the next. Fixing the locale to US English keeps the machine's own locale
    // from deciding the fallback relay.
    void init()
    {
        clearDefaults(keys());
        removeDotEnv();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void seeding_data()
    {
        QTest::addColumn<QString>("label");      // stored label; empty: none
        QTest::addColumn<QString>("customURL");  // stored custom text; empty: none
        QTest::addColumn<QByteArray>("dotEnv");  // empty: no file
        QTest::addColumn<QString>("winner");     // stored race winner; empty: none
        QTest::addColumn<bool>("chinaLocale");
        QTest::addColumn<QString>("expectedLabel");
        QTest::addColumn<QString>("expectedBase");
        QTest::addColumn<QString>("expectedReason");

        // The label alone is enough to pin custom. The base stays empty, and seeding() then skips
        // its URL comparison because an empty text has no host.
        QTest::newRow("stored custom without text") << "custom" << "" << QByteArray() << "" << false
                                                    << "custom" << "" << "custom-pin";
        // A stored label outranks the file: china stays although RELAY_URL names the global relay.
        QTest::newRow("stored china beats .env") << "china" << "" << QByteArray("RELAY_URL=wss://global.relay.test/daemon\n")
                                                 << "" << false << "china" << chinaBase << "seed-defaults";
        // An unknown label counts as no label. Without a file, a winner or a Chinese locale the
        // choice ends at global, and seeding() expects "mars" in the defaults to be replaced by
        // "global".
        QTest::newRow("unknown label falls through") << "mars" << "" << QByteArray() << "" << false << "global"
                                                     << globalBase << "seed-fallback";
        QTest::newRow(".env names china, indented")
            << "" << "" << QByteArray("DAEMON_TOKEN=x\n  RELAY_URL=wss://china.relay.test/daemon  \n") << "" << false
            << "china" << chinaBase << "seed-env";
        // ws becomes http, the port is kept and /daemon is dropped. Plain http to a private
        // address is taken from the file, while applyCustomEndpoint() refuses this same address.
        QTest::newRow(".env names a custom relay") << "" << "" << QByteArray("RELAY_URL=ws://10.0.0.5:8080/daemon\n")
                                                   << "" << false << "custom" << "http://10.0.0.5:8080" << "custom-pin";
        QTest::newRow(".env names a LAN relay by name") << "" << "" << QByteArray("RELAY_URL=ws://relay.lan:8080/daemon\n")
                                                      << "" << false << "custom" << "http://relay.lan:8080" << "custom-pin";
        // Plain http to a public host is not taken from the file, so seeding goes on as if the
        // file named no relay.
        QTest::newRow(".env names an internet relay over plain http")
            << "" << "" << QByteArray("RELAY_URL=ws://relay.example.org/daemon\n") << "" << false << "global"
            << globalBase << "seed-fallback";
        // The whole host has to match. A longer name that starts with the built-in host is a
        // custom relay, not global.
        QTest::newRow(".env relay merely containing the built-in host")
            << "" << "" << QByteArray("RELAY_URL=wss://global.relay.test.evil.example/daemon\n") << "" << false
            << "custom" << "https://global.relay.test.evil.example" << "custom-pin";
        // The locale alone would give china, so getting global shows that the cached winner comes
        // first and that its trailing slash does not matter.
        QTest::newRow("cached winner with trailing slash") << "" << "" << QByteArray() << globalBase + "/" << true
                                                          << "global" << globalBase << "seed-fallback";
        // A winner that is not a built-in base is ignored, which leaves the decision to the
        // locale.
        QTest::newRow("foreign cached winner, CN locale") << "" << "" << QByteArray() << "https://other.example"
                                                          << true << "china" << chinaBase << "seed-fallback";
        QTest::newRow("nothing, US locale") << "" << "" << QByteArray() << "" << false << "global" << globalBase
                                            << "seed-fallback";
    }
    void seeding()
    {
        QFETCH(QString, label);
        QFETCH(QString, customURL);
        QFETCH(QByteArray, dotEnv);
        QFETCH(QString, winner);
        QFETCH(bool, chinaLocale);
        QFETCH(QString, expectedLabel);
        QFETCH(QString, expectedBase);
        QFETCH(QString, expectedReason);
        // An empty column leaves its key unset instead of storing an empty text, so the row tests
        // a missing value.
        if (!label.isEmpty())
            ud().setValue(QString::fromLatin1(RelaySettings::labelKey), label);
        if (!customURL.isEmpty())
            ud().setValue(QString::fromLatin1(RelaySettings::customURLKey), customURL);
        if (!dotEnv.isEmpty())
            writeDotEnv(dotEnv);
        if (!winner.isEmpty())
            ud().setValue(QString::fromLatin1(RelayLatencyRacer::winnerKey), winner);
        if (chinaLocale)
            QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

        // Built last, because the constructor does the seeding and the checks below read its
        // result.
        RelaySettings settings(nullptr);
        QCOMPARE(settings.endpointLabel(), expectedLabel);
        QCOMPARE(settings.baseURLString(), expectedBase);
        QCOMPARE(settings.selectionReason(), expectedReason);
        // The relay shown is the relay every client uses (a text that is no
        // URL at all falls back to the built-in global relay).
        if (QUrl(expectedBase, QUrl::StrictMode).isValid() && !QUrl(expectedBase).host().isEmpty())
            QCOMPARE(settings.endpoint().baseURL(), QUrl(expectedBase));
        // A valid stored label is kept as it was; every other seed stores its label.
        QCOMPARE(ud().value(QString::fromLatin1(RelaySettings::labelKey)).toString(),
                 RelayEndpoint::kindFromLabel(label) ? label : expectedLabel);
    }

    void derivedValues()
    {
        // Just one trailing slash is cut: two slashes become one, not none.
        QCOMPARE(RelayEndpoint::custom(QStringLiteral("https://r.example//")).baseURLString(),
                 QStringLiteral("https://r.example/"));
        // Text that is no URL still yields a usable base, the global relay, while host() returns
        // the text itself so that it can be shown.
        QCOMPARE(RelayEndpoint::custom(QStringLiteral("not a url")).baseURL(), QUrl(globalBase));
        QCOMPARE(RelayEndpoint::custom(QStringLiteral("not a url")).host(), QStringLiteral("not a url"));
        QCOMPARE(RelayEndpoint::custom(QStringLiteral("https://r.example:8443/")).host(), QStringLiteral("r.example"));
        QCOMPARE(RelayEndpoint::china().baseURL(), QUrl(chinaBase));
        // One trailing slash still counts as the built-in base, two do not.
        QVERIFY(RelayLatencyRacer::countsAsBuiltIn(globalBase + "/"));
        QVERIFY(!RelayLatencyRacer::countsAsBuiltIn(globalBase + "//"));
        QCOMPARE(RelayLatencyRacer::endpointForBase(chinaBase + "/"), RelayEndpoint::china());
    }

    void writeDotEnvRewritesOnlyRelayLines_data()
    {
        QTest::addColumn<QByteArray>("before");  // empty: no file
        QTest::addColumn<QString>("custom");     // empty: global
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("missing file") << QByteArray() << QString()
                                      << QByteArray("RELAY_URL=wss://global.relay.test/daemon\n"
                                                    "BOARD_PUSH_API=https://global.relay.test\n");
        // Old relay lines go even when indented by spaces or a tab, and so do empty and blank-only
        // lines. KEEP retains its indentation. The new pair is appended at the end, without the
        // trailing slash of the custom text.
        QTest::newRow("keeps others, drops blanks and old relay lines")
            << QByteArray("DAEMON_TOKEN=tok\n\n  RELAY_URL=wss://old/daemon\n\tBOARD_PUSH_API=x\n  KEEP=indented\n   \n")
            << QStringLiteral("https://10.1.2.3:8443/")
            << QByteArray("DAEMON_TOKEN=tok\n  KEEP=indented\nRELAY_URL=wss://10.1.2.3:8443/daemon\n"
                          "BOARD_PUSH_API=https://10.1.2.3:8443\n");
        // The input has no final line break, so one must be added before RELAY_URL or it would run
        // into A=1.
        QTest::newRow("loopback http") << QByteArray("A=1") << QStringLiteral("http://127.0.0.1:9000")
                                       << QByteArray("A=1\nRELAY_URL=ws://127.0.0.1:9000/daemon\n"
                                                     "BOARD_PUSH_API=http://127.0.0.1:9000\n");
    }
    void writeDotEnvRewritesOnlyRelayLines()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, custom);
        QFETCH(QByteArray, after);
        if (!before.isEmpty())
            writeDotEnv(before);
        // A relay line already in the file can seed this object, so the endpoint is set explicitly
        // before writing.
        RelaySettings settings(nullptr);
        if (custom.isEmpty())
            settings.setEndpoint(RelayEndpoint::global());
        else
            QVERIFY(settings.applyCustomEndpoint(custom));
        QVERIFY(settings.writeDotEnv());
        QCOMPARE(readDotEnv(), after);
        // Neither group nor others may read the file, since it also carries lines such as
        // DAEMON_TOKEN.
        QCOMPARE(QFile(dotEnvPath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        // What was written reads back as the same endpoint.
        const auto back = RelaySettings::readDotEnv();
        QVERIFY(back);
        QCOMPARE(back->baseURLString(), settings.baseURLString());
    }

    void customRelayIsCheckedBeforeItIsPinned_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://relay.example.org" << true;
        // Plain http is accepted for loopback, here as an IPv4 address, as localhost and as ::1.
        QTest::newRow("http loopback") << "http://127.0.0.1:8080" << true;
        QTest::newRow("http localhost") << "http://localhost:8080/" << true;
        QTest::newRow("http ::1") << "http://[::1]:8080" << true;
        QTest::newRow("http remote") << "http://10.0.0.5:8080" << false;
        // The text ends up in a line of .env, where a line break would start a second entry.
        QTest::newRow("line break") << "https://relay.example.org\nDAEMON_TOKEN=evil" << false;
        QTest::newRow("carriage return") << "https://relay.example.org\r" << false;
        QTest::newRow("not a url") << "relay example" << false;
        QTest::newRow("other scheme") << "ftp://relay.example.org" << false;
        QTest::newRow("empty") << "" << false;
    }
    void customRelayIsCheckedBeforeItIsPinned()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        writeDotEnv("DAEMON_TOKEN=tok\n");
        RelaySettings settings(nullptr);
        // Starts from a known built-in endpoint, so isCustom() being false after a refusal means
        // the endpoint was left alone.
        settings.setEndpoint(RelayEndpoint::global());
        QString error;
        QCOMPARE(settings.applyCustomEndpoint(text, &error), accepted);
        QCOMPARE(error.isEmpty(), accepted);
        QCOMPARE(settings.isCustom(), accepted);
        if (accepted) {
            QCOMPARE(settings.selectionReason(), QStringLiteral("custom-pin"));
            QCOMPARE(ud().value(QString::fromLatin1(RelaySettings::customURLKey)).toString(), text);
        }
        settings.writeDotEnv();
        // The daemon's file never gains a line it did not ask for.
        const QList<QByteArray> lines = readDotEnv().split('\n');
        // The first count matches whole lines, the second finds the key anywhere in the file, so a
        // second token with another value is caught as well.
        QCOMPARE(lines.count("DAEMON_TOKEN=tok"), 1);
        QCOMPARE(readDotEnv().count("DAEMON_TOKEN="), 1);
    }

    void assigningBuiltInKeepsCustomTextUntilCleared()
    {
        RelaySettings settings(nullptr);
        QVERIFY(settings.applyCustomEndpoint(QStringLiteral("https://pinned.example")));
        // Choosing a built-in relay changes the stored label but leaves the custom text in the
        // defaults.
        settings.setEndpoint(RelayEndpoint::global());
        QCOMPARE(ud().value(QString::fromLatin1(RelaySettings::labelKey)).toString(), QStringLiteral("global"));
        QCOMPARE(ud().value(QString::fromLatin1(RelaySettings::customURLKey)).toString(),
                 QStringLiteral("https://pinned.example"));
        // A new instance follows the stored label.
        RelaySettings again(nullptr);
        QCOMPARE(again.endpoint(), RelayEndpoint::global());
        QCOMPARE(again.selectionReason(), QStringLiteral("seed-defaults"));
    }

    void pinningStopsTheReprobeTimer()
    {
        RelaySettings settings(nullptr);
        settings.startPeriodicReselect(300);
        // Checked first, because the final check would also pass if the timer had never started.
        QVERIFY(settings.isReprobing());
        QVERIFY(settings.applyCustomEndpoint(QStringLiteral("https://pinned.example")));
        QVERIFY(!settings.isReprobing());
    }
};

// The .moc include after this is needed because the Q_OBJECT class is declared in a .cpp, so its
// meta-object code has to be compiled here.
VORLIX_TEST_MAIN_CORE(RelaySettingsTest)
#include "RelaySettingsTest.moc"
