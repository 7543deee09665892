/*
 * Brings up a desktop, a daemon, a relay peer and the app once, then presses controls in the one
 * window and checks what comes out on the other side: agent files in the home folder, the install
 * manifest, and the requests the routing peer took. The three tests share m_session and run in the
 * order they are declared, each on the window as the one before left it. Controls are found by
 * accessible role and name, or by identifier where waitForIdentifier is used. The app works in
 * another process, so outcomes are polled with a time bound before they are compared.
 */
#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/AccountToken.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <RelayClientCore/RelayAuthTokenStore.h>
#include <relay/RelayRoutingPeer.h>

#include <QDir>
#include <QFile>
#include <QTest>

using namespace std::chrono_literals;
using nlohmann::json;

// The agents' tooling in the built app on a desktop of its own, read and
// driven over the accessibility bus: the status panel's permission switch
// rewrites Claude Code's settings and Codex's configuration in the temporary
// home and records them in the install manifest (off: Claude Code's alone); the routing page, opened
// from the rail, sets up this project's rules and saves them to the relay
// peer; the skills page of an isolated instance has the tool write nothing.
class RoutingWindowTest : public QObject {
    Q_OBJECT

    struct Session {
        // Members are destroyed in reverse order, so this order is a rule: the routing peer, built
        // on the rig's relay, goes before the rig, and the desktop the app is shown on goes last.
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::unique_ptr<RelayRoutingPeer> routing;
        // Empty until the app has been started; reader() dereferences it unchecked, so steps
        // before that may only use report().
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
        // The app's last requests on its way out reach the relay peer's routes: it ends before they go.
        ~Session() { rig.stopApp(); }
    };
    std::unique_ptr<Session> m_session;

    AccessibleReader &reader() { return *m_session->reader; }
    QString report()
    {
        // Hands over the optional itself instead of calling reader(), because a failed start-up
        // step reports before there is a reader.
        return reportToFile(m_session->reader, m_session->window, QStringLiteral("routing-e2e-tree.txt"),
                            m_session->rig.report());
    }

    std::optional<AccessibleReader::Node> waitForIdentifier(const QString &id, std::chrono::milliseconds bound)
    {
        std::optional<AccessibleReader::Node> node;
        // The lookup assigns to node inside the condition, so the node that ended the wait is the
        // one returned. If the bound passes, the last lookup has left it empty and the caller sees
        // nullopt.
        RealAppRig::waitUntil([&] { return (node = reader().findByIdentifier(m_session->window, id)).has_value(); },
                              bound);
        return node;
    }
    // Matches the whole accessible name whatever the role, which suits plain text on a page. With
    // several matches the first one found is returned.
    std::optional<AccessibleReader::Node> waitForNamed(const QString &name, std::chrono::milliseconds bound)
    {
        std::optional<AccessibleReader::Node> node;
        RealAppRig::waitUntil([&] {
            const QList<AccessibleReader::Node> found = reader().findAll(
                m_session->window, [&](const AccessibleReader::Node &n) { return reader().name(n) == name; });
            // constFirst needs a non-empty list, so node stays unset until something matches.
            if (!found.isEmpty())
                node = found.constFirst();
            return node.has_value();
        }, bound);
        return node;
    }

    static QString settingsPath() { return QDir::homePath() + QStringLiteral("/.claude/settings.json"); }
    static QString configPath() { return QDir::homePath() + QStringLiteral("/.codex/config.toml"); }
    static QByteArray readFile(const QString &path)
    {
        // A file that is missing or cannot be opened reads as empty bytes, so a poll that comes
        // too early just tries again.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        // QFile creates the file but not its folder, so .claude and .codex are made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }
    static bool modeOn()
    {
        // The two files are separate writes, so the mode counts as on only once both carry their
        // setting. The Codex match is on exact text, spaces around the equals sign included.
        return readFile(settingsPath()).contains("\"bypassPermissions\"")
               && readFile(configPath()).contains("sandbox_mode = \"danger-full-access\"");
    }
    // Searches for the bare word without quotes, so a leftover mention in any form keeps the mode
    // from counting as off. An absent file also passes, which is why the test compares the bytes
    // afterwards.
    static bool modeOff() { return !readFile(settingsPath()).contains("bypassPermissions"); }
    static constexpr const char *usersSettings = R"({"model": "opus"})";
    // The approval_policy here belongs to the profile's table, not to the top level, and carries
    // odd spacing and a comment. An edit that matched the key by name alone, or wrote the file out
    // anew from parsed values, would show up in the comparisons.
    static constexpr const char *usersConfig = "model = \"o3\"\n[profiles.safe]\napproval_policy = \"on-request\"   # ask first\n";
    QStringList recordedIds() const
    {
        // Parsing with exceptions off turns an absent or half-written manifest into a discarded
        // value, which is not an object, so the list comes back empty.
        const auto manifest = json::parse(readFile(m_session->rig.vorlixHome() + QStringLiteral("/install-manifest.json")).toStdString(),
                                          nullptr, false);
        QStringList ids;
        if (manifest.is_object() && manifest.contains("mutations") && manifest["mutations"].is_array())
            for (const json &record : manifest["mutations"])
                ids << QString::fromStdString(record.value("id", std::string()));
        return ids;
    }

    static QString accountToken()
    {
        return TestAccount::token();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Made before anything can fail, since report() goes through m_session.
        m_session = std::make_unique<Session>();
        QString why;
        if (!m_session->desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        Session &s = *m_session;
        // Set before startApp, because a process gets its environment when it starts.
        s.rig.appEnvironment().insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        s.desktop.applyTo(s.rig.appEnvironment());

        const QString token = accountToken();
        // The same token goes into the store and to the peer, so what the client side sends and
        // what the peer expects agree.
        RelayAuthTokenStore::save(token);
        s.routing = std::make_unique<RelayRoutingPeer>(s.rig.relay());
        s.routing->setBearerToken(token.toUtf8());
        // Rules for the catch-all project, known to the peer before the app starts. They name
        // codex alone, so a claude entry in a later save cannot have come from here.
        s.routing->setConfig(QStringLiteral("*"), json::parse(R"({"project": "*", "main": "codex", "updatedAt": 5,
            "agents": {"codex": {"weight": 70, "maxDifficulty": "heavy", "enabled": true}}})"));
        s.rig.relay().on("GET", "/api/auth/me", RelayPeerReply::json(200, {{"id", 7}, {"displayName", "Dana"}}));

        // The agents' own files as the user has them.
        writeFile(settingsPath(), usersSettings);
        writeFile(configPath(), usersConfig);

        QVERIFY2(s.rig.startDaemon(), qPrintable(report()));
        QVERIFY2(s.rig.pairDaemon(), qPrintable(report()));
        // Must come before startApp: a first launch opens on the sign-in page instead.
        s.rig.markFirstLaunchDone();
        QVERIFY2(s.rig.startApp(), qPrintable(report()));
        s.reader.emplace(s.desktop.accessibilityBus());
        const auto window = reader().mainWindow(s.rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(s.rig.report()));
        s.window = *window;
    }

    // Runs the session's destructor here, at the end of the test run, instead of leaving it to the
    // destruction of the test object.
    void cleanupTestCase() { m_session.reset(); }

    void thePermissionSwitchRewritesBothFiles()
    {
        const auto open = reader().waitFor(m_session->window, QStringLiteral("push button"), QStringLiteral("Status Panel"), 20s);
        QVERIFY2(open, qPrintable(report()));
        QVERIFY(reader().press(*open));
        // The node is kept and pressed again for each change, without a new lookup.
        const auto toggle = reader().waitFor(m_session->window, QStringLiteral("check box"), QStringLiteral("Non-blocking Agents"), 20s);
        QVERIFY2(toggle, qPrintable(report()));
        // Whatever the start-up left, each press flips both files.
        if (!modeOn()) {
            // Brings either starting state to on. From off the test presses three times (on, off,
            // on), from on only twice (off, on).
            QVERIFY(reader().press(*toggle));
            QVERIFY2(RealAppRig::waitUntil([] { return modeOn(); }, 20s), qPrintable(report()));
        }
        // Off: both files as the user had them, byte for byte, Codex's comment included.
        QVERIFY(reader().press(*toggle));
        QVERIFY2(RealAppRig::waitUntil([] { return modeOff(); }, 20s), qPrintable(report()));
        QCOMPARE(readFile(settingsPath()), QByteArray(usersSettings));
        QCOMPARE(readFile(configPath()), QByteArray(usersConfig));

        QVERIFY(reader().press(*toggle));
        QVERIFY2(RealAppRig::waitUntil([] { return modeOn(); }, 20s), qPrintable(report()));
        // Compared as parsed JSON, because switching on may lay the file out differently; what
        // counts is that the user's own key is still there.
        QVERIFY(json::parse(readFile(settingsPath()).toStdString())["model"] == "opus");
        // The profile must survive as exact text, comment and spacing included, while the new
        // settings stand elsewhere in the file.
        QVERIFY(readFile(configPath()).contains("[profiles.safe]\napproval_policy = \"on-request\"   # ask first\n"));
        // Each listed id must be present; further records in the manifest do not fail the test.
        const QStringList ids = recordedIds();
        for (const char *id : {"claude-permissions-default-mode", "claude-settings-backup", "codex-approval-policy",
                               "codex-sandbox-mode", "codex-config-backup"})
            QVERIFY2(ids.contains(QString::fromLatin1(id)), qPrintable(ids.join(QLatin1Char(' '))));
        // Presses the panel's button once more, so the next test does not start with the panel as
        // this one used it.
        QVERIFY(reader().press(*open));
    }

    void theRoutingPageSavesToTheRelay()
    {
        QVERIFY2(reader().openSurface(m_session->window, QStringLiteral("Settings"), 20s), qPrintable(report()));
        // The routing page is the settings' agents tab.
        QVERIFY2(reader().openTab(m_session->window, QStringLiteral("Settings"), QStringLiteral("Agent Team"), 30s), qPrintable(report()));
        // The name is compared whole, long dash included, so a change to this sentence in the app
        // has to be made here too.
        QVERIFY2(waitForNamed(QStringLiteral("Choose which agents take new tasks and how much share each gets \u2014 this computer is the editor."), 20s),
                 qPrintable(report()));
        const auto setUp = reader().waitFor(m_session->window, QStringLiteral("push button"), QStringLiteral("Set Up Routing"), 20s);
        QVERIFY2(setUp, qPrintable(report()));
        QVERIFY(reader().press(*setUp));
        const auto codex = waitForIdentifier(QStringLiteral("routing-agent-codex-enabled"), 20s);
        QVERIFY2(codex, qPrintable(report()));
        QVERIFY(reader().press(*codex));
        const auto save = waitForIdentifier(QStringLiteral("routing-save-button"), 10s);
        QVERIFY2(save, qPrintable(report()));
        QVERIFY(reader().press(*save));
        // The save travels from the app to the peer, so the press returning does not mean it has
        // arrived.
        QVERIFY2(RealAppRig::waitUntil([&] { return !m_session->routing->puts().isEmpty(); }, 20s), qPrintable(report()));
        const RelayRoutingPeer::Put put = m_session->routing->puts().constFirst();
        QCOMPARE(put.project, QStringLiteral("vorlix"));
        QVERIFY(put.body["agents"]["codex"]["enabled"] == true);
        // The test never touches Claude's share, so 50 is the value the page itself filled in.
        QVERIFY(put.body["agents"]["claude"]["weight"] == 50);
        // Saving this project's rules must leave the catch-all project's as they were set at
        // start-up.
        QVERIFY(m_session->routing->config(QStringLiteral("*")).value()["main"] == "codex");
    }

    void theSkillsPageSyncsNothingWhenIsolated()
    {
        QVERIFY2(reader().openSurface(m_session->window, QStringLiteral("Skills"), 20s), qPrintable(report()));
        QVERIFY2(waitForNamed(QStringLiteral("Vorlix Skills"), 20s), qPrintable(report()));
        const auto sync = reader().waitFor(m_session->window, QStringLiteral("push button"), QStringLiteral("Sync All Skills"), 20s);
        QVERIFY2(sync, qPrintable(report()));
        QVERIFY(reader().press(*sync));
        // The app as the tests start it is an isolated instance: it has the
        // tool write nothing into the home folder, and says so.
        QVERIFY2(waitForNamed(QStringLiteral("Sync is disabled: this is an isolated instance."), 30s), qPrintable(report()));
        // Looked at only after the message is up, when the press has been answered; an earlier
        // look could pass just because nothing had happened yet.
        QVERIFY(!QFile::exists(QDir::homePath() + QStringLiteral("/.claude/skills")));
    }
};

VORLIX_TEST_MAIN_CORE(RoutingWindowTest)
#include "RoutingWindowTest.moc"
