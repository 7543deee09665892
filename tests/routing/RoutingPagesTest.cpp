// The routing pages in the app's own composition, against the relay peer:
// the settings' routing page starts a project without rules from the
// defaults and saves them to that project; a team's routing section drops
// its edits on Cancel, keeps its edit card open with the relay's reason when
// a save fails, and never writes the account-wide rules. The agents'
// permission switch edits both settings files of the temporary home and
// stays off across a start-up once the user turned it off. Rendered light
// and dark for review.

#include "inbox/InboxAccount.h"
#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/QmlRenderer.h"
#include "support/TestWait.h"

#include <Foundation/RelayErrorPresentation.h>
#include <Foundation/RelayFailure.h>
#include <Foundation/LanguageManager.h>
#include <RelayClientCore/RelayError.h>
#include <Routing/AgentPermissionManager.h>
#include <Routing/RoutingConfigStore.h>
#include <TrackedMutationCore/InstallManifest.h>
#include <relay/RelayRoutingPeer.h>

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using nlohmann::json;

namespace {

// init() stores this under the project "*", and tests compare the peer's copy with it as a whole,
// so a change to one field would show up as a write to the account-wide rules.
const json accountWide = json::parse(R"({"project": "*", "main": "codex", "updatedAt": 5, "capabilityFitEnabled": false,
    "agents": {"codex": {"weight": 70, "maxDifficulty": "heavy", "enabled": true}}})");

// A missing or unreadable file reads as empty bytes; recordedIds() relies on that to treat an
// absent manifest as one that records nothing.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because QVERIFY leaves the function with a bare return. A failed open therefore
// marks the test as failed but ends only this helper, and the caller runs on. The file is flushed
// and closed when it goes out of scope, so the bytes can be read back as soon as this returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Reads the manifest from disk on each call, so the ids reflect what the permission switch has
// recorded up to that moment.
QStringList recordedIds()
{
    const QByteArray bytes = readFile(qEnvironmentVariable("VORLIX_HOME") + QStringLiteral("/install-manifest.json"));
    QStringList ids;
    if (bytes.isEmpty())
        return ids;
    for (const MutationRecord &record : InstallManifest::decode(bytes).mutations)
        ids << record.id;
    ids.sort();
    return ids;
}

} // namespace

class RoutingPagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<RelayRoutingPeer> m_routing;

    // The first item of that name that is on screen.
    static QQuickItem *visibleNamed(QQuickItem *root, const QString &name)
    {
        // isVisible() is false for an item with a hidden ancestor too, so a hidden page ends the
        // search for its whole subtree and a namesake inside it is never returned. It says nothing
        // about position: an item scrolled out of view still counts. The search goes depth first,
        // parent before children.
        if (!root || !root->isVisible())
            return nullptr;
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems())
            if (QQuickItem *found = visibleNamed(child, name))
                return found;
        return nullptr;
    }
    // Searches afresh on each call, since pages create and drop items as their state changes. Pass
    // `under` where a name such as emptyStatePrimary may occur more than once in the window.
    QQuickItem *shown(const QString &name, QQuickItem *under = nullptr) const
    {
        return visibleNamed(under ? under : m_app->window()->contentItem(), name);
    }
    // Waits up to ten seconds for the item to be both visible and enabled, repeating the lookup on
    // each pass so that the click goes to the item found last. Running out of time gives false,
    // not a test failure, so callers wrap the call in QVERIFY.
    bool clickShown(const QString &name, QQuickItem *under = nullptr)
    {
        QQuickItem *target = nullptr;
        if (!TestWait::until([&] { return (target = shown(name, under)) && target->isEnabled(); }, 10000))
            return false;
        m_app->click(target);
        return true;
    }

    // Counts over the relay's whole request history, so a caller has to take the number before an
    // action and compare afterwards.
    qsizetype routingReads() const
    {
        const QList<RelayPeerRequest> requests = m_app->relay().requests();
        return std::count_if(requests.begin(), requests.end(), [](const RelayPeerRequest &request) {
            return request.method == "GET" && request.encodedPath.startsWith("/api/routing-config");
        });
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again for each data row, so each starts with
    // a fresh app, relay and set of rules.
    void init()
    {
        AppFixture::Options options;
        options.startDaemon = false;
        options.relay = true;
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        // The routing peer answers through the fixture's relay, so it can only be made once the
        // app has started. Token and rules are set before the window shows, ahead of the pages the
        // tests open.
        m_routing = std::make_unique<RelayRoutingPeer>(m_app->relay());
        m_routing->setBearerToken(InboxAccount::signIn().toUtf8());
        m_routing->setConfig(QStringLiteral("*"), accountWide);
        m_routing->setOmitProjectInReplies(true);
        QVERIFY(m_app->showMainWindow());
    }
    void cleanup()
    {
        // The fixture goes before the routing peer. Leaving both to the member destructors would
        // turn that round, as m_routing is declared last and would be destroyed first.
        m_app.reset();
        m_routing.reset();
    }

    // A refused read says why as every page does, with the button of the
    // rule that explains it (an expired session signs in again) or, when no
    // rule does, a retry that reads again.
    void aRefusedReadOffersItsRemedyOrARetry_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("remedy");
        QTest::newRow("401 signs in again") << 401 << true;
        QTest::newRow("500 reads again") << 500 << false;
    }
    void aRefusedReadOffersItsRemedyOrARetry()
    {
        QFETCH(int, status);
        QFETCH(bool, remedy);
        // This refusal is not limited to one request, unlike scriptNext(), so the retry below is
        // checked by a further read arriving and not by the page loading.
        m_app->relay().on("*", "/api/routing-config*", RelayPeerReply::json(status, {{"error", "refused"}}));
        m_app->context().router.setSettingsTab(QStringLiteral("agents"));
        m_app->showSurface(QStringLiteral("settings"));
        QQuickItem *failed = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((failed = shown(QStringLiteral("routingFailed"))), 10000);

        // Built from the same status and text as the relay's reply, so the page is held to the
        // wording RelayFailure gives and not to a copy of the sentence kept here.
        const RelayFailure failure = RelayFailure::from(std::make_exception_ptr(RelayError(status, QStringLiteral("refused"))));
        QCOMPARE(failed->property("message").toString(), failure.text());
        const auto explanation = failure.explanation();
        // A failure without an explanation falls back to TryAgain. For 500 the action is then
        // TryAgain and `remedy` false; for 401 it must be some other action and `remedy` true.
        const RelayErrorAction action = explanation ? explanation->action : RelayErrorAction::TryAgain;
        QCOMPARE(action != RelayErrorAction::TryAgain, remedy);
        QQuickItem *button = shown(QStringLiteral("emptyStatePrimary"), failed);
        QVERIFY(button);
        QCOMPARE(button->property("text").toString(), LanguageManager::text(RelayErrorPresentation::actionTitleKey(action)));
        // Only the retry is clicked; for the 401 row the button's title is the whole check.
        if (!remedy) {
            const qsizetype reads = routingReads();
            m_app->click(button);
            QTRY_VERIFY_WITH_TIMEOUT(routingReads() > reads, 10000);
        }
    }

    void theSettingsPageSavesThisProjectsRules()
    {
        // The section is on the settings' agents tab.
        m_app->context().router.setSettingsTab(QStringLiteral("agents"));
        m_app->showSurface(QStringLiteral("settings"));
        QQuickItem *empty = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->context().routingPages.stores().isEmpty(), 10000);
        // The newest store is the one the settings page has just made. The same object is checked
        // again after the scope switch below.
        RoutingConfigStore *store = m_app->context().routingPages.stores().constLast();
        // The peer holds rules for "*" alone, so this project has none and the page shows its
        // empty state. The message carries the load state and the number of GETs, to tell a failed
        // load from one that never began.
        QTRY_VERIFY2_WITH_TIMEOUT((empty = shown(QStringLiteral("routingEmpty"))), qPrintable(QStringLiteral("%1 %2 %3").arg(int(store->loadState().kind())).arg(store->loadState().text()).arg(m_routing->gets())), 10000);
        QVERIFY(m_app->render(QStringLiteral("routing-empty")));
        QVERIFY(clickShown(QStringLiteral("emptyStatePrimary"), empty));
        QTRY_VERIFY(shown(QStringLiteral("routingSections")));
        QVERIFY(clickShown(QStringLiteral("routing-agent-codex-enabled")));
        QVERIFY(clickShown(QStringLiteral("routing-agent-cursor-customize")));
        QTRY_VERIFY(shown(QStringLiteral("routing-agent-cursor-weight")));
        QVERIFY(m_app->render(QStringLiteral("routing-settings")));
        QVERIFY(clickShown(QStringLiteral("routing-save-button")));
        // The PUT arrives asynchronously; puts().first() may be read only after this wait.
        QVERIFY(m_routing->waitForPuts(1));
        QCOMPARE(m_routing->puts().first().project, QStringLiteral("vorlix"));
        QVERIFY(m_routing->puts().first().body["agents"]["codex"]["enabled"] == true);
        QVERIFY(m_routing->config(QStringLiteral("*")).value() == accountWide);
        // The peer records the PUT before the page has handled the reply, so the button's return
        // to disabled has to be waited for.
        QTRY_VERIFY(!shown(QStringLiteral("routing-save-button"))->isEnabled());

        // The account-wide scope shows the account-wide rules.
        QVERIFY(clickShown(QStringLiteral("routing-project-scope-1")));
        QTRY_VERIFY(shown(QStringLiteral("routingSections")));
        // The scope switch moves the existing store to "*" and loads over the relay, hence the
        // waits. "codex" is the `main` of accountWide.
        QTRY_COMPARE(store->project(), QStringLiteral("*"));
        QTRY_COMPARE(store->mainKind(), QStringLiteral("codex"));
    }

    // A load the relay refuses with a bare code is worded as a refusal (the
    // code is no sentence), and its retry reads again.
    void theSettingsPageWordsAFailedLoad()
    {
        // Scripted before the page opens, so that its first read takes this reply. Only one is
        // queued: the retry gets the peer's normal answer, and with no rules for the project that
        // is the empty state.
        m_routing->scriptNext(RelayRoutingPeer::Route::Get, {RelayPeerReply::json(404, json{{"error", "not_found"}})});
        m_app->context().router.setSettingsTab(QStringLiteral("agents"));
        m_app->showSurface(QStringLiteral("settings"));
        QQuickItem *failed = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((failed = shown(QStringLiteral("routingFailed"))), 10000);
        const QQuickItem *message = shown(QStringLiteral("emptyStateMessage"), failed);
        QVERIFY(message);
        QCOMPARE(message->property("text").toString(),
                 QStringLiteral("The relay refused the request (HTTP 404, \u201Cnot_found\u201D)."));
        const int gets = m_routing->gets();
        QVERIFY(clickShown(QStringLiteral("emptyStatePrimary"), failed));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("routingEmpty")), 10000);
        QVERIFY(m_routing->gets() > gets);
    }

    void aTeamsSectionCancelsAndKeepsAFailedSaveOpen()
    {
        m_app->showSurface(QStringLiteral("skills"));
        // Using the app's own engine gives the section the same modules and store registry as the
        // real pages, which is why its store turns up in routingPages.stores() below.
        QQmlComponent component(&m_app->engine());
        component.setData(R"(import QtQuick
import Vorlix.UiKit
import Vorlix.Routing
Rectangle {
    width: 560; height: 620
    color: VovevTheme.base
    CrewRoutingSection { x: 20; y: 20; width: 520; project: "team-x" }
})", QUrl());
        std::unique_ptr<QObject> made(component.create());
        QVERIFY2(made, qPrintable(component.errorString()));
        auto *host = qobject_cast<QQuickItem *>(made.get());
        // This sets the visual parent only; `made` still owns the item and destroys it at the end
        // of the function, before cleanup() takes the window away. The high z keeps it above the
        // skills page so that clicks reach it.
        host->setParentItem(m_app->window()->contentItem());
        host->setZ(1000);
        QVERIFY(clickShown(QStringLiteral("routing-team-customize-button"), host));
        QTRY_VERIFY(shown(QStringLiteral("routing-team-edit-card"), host));
        QVERIFY(m_app->render(QStringLiteral("routing-team-editing")));

        // Cancel: nothing stored, the section still follows the global rules.
        QVERIFY(clickShown(QStringLiteral("routing-team-cancel-button"), host));
        QTRY_VERIFY(!shown(QStringLiteral("routing-team-edit-card"), host));
        RoutingConfigStore *store = m_app->context().routingPages.stores().constLast();
        // Confirms that the newest store belongs to this section before its state is taken as
        // proof of the cancel.
        QCOMPARE(store->project(), QStringLiteral("team-x"));
        QVERIFY(!store->isDirty());
        QVERIFY(!store->isCustom());

        // A failed save keeps the card open and says why.
        QVERIFY(clickShown(QStringLiteral("routing-team-customize-button"), host));
        // Fails one PUT only, so the second click on Save, made from the card that stayed open,
        // goes through with the same edits.
        m_routing->scriptNext(RelayRoutingPeer::Route::Put, {RelayPeerReply::json(500, json{{"error", "routing store unavailable"}})});
        QVERIFY(clickShown(QStringLiteral("routing-team-save-button"), host));
        QQuickItem *error = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((error = shown(QStringLiteral("routing-team-save-error"), host)), 10000);
        QVERIFY2(error->property("text").toString().contains(QStringLiteral("routing store unavailable")), qPrintable(error->property("text").toString()));
        QVERIFY(shown(QStringLiteral("routing-team-edit-card"), host));
        QVERIFY(m_app->render(QStringLiteral("routing-team-failed")));

        // Saved: the team's own rules, the account-wide ones untouched.
        QVERIFY(clickShown(QStringLiteral("routing-team-save-button"), host));
        // The card closes once the save has succeeded, so after this wait the last recorded PUT is
        // the accepted one and not the refused attempt.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("routing-team-edit-card"), host), 10000);
        QCOMPARE(m_routing->puts().last().project, QStringLiteral("team-x"));
        QVERIFY(m_routing->config(QStringLiteral("team-x")));
        QVERIFY(m_routing->config(QStringLiteral("*")).value() == accountWide);
        QTRY_VERIFY(store->isCustom());
    }

    void thePermissionSwitchEditsBothFilesAndStaysOff()
    {
        const QString settings = QDir::homePath() + QStringLiteral("/.claude/settings.json");
        const QString config = QDir::homePath() + QStringLiteral("/.codex/config.toml");
        writeFile(settings, R"({"model": "opus"})");
        // The profile has an approval_policy of its own, to show that the switch sets the
        // top-level key and leaves the one inside a table alone.
        writeFile(config, "model = \"o3\"\n[profiles.safe]\napproval_policy = \"on-request\"\n");
        AgentPermissionManager &permissions = m_app->context().agentPermissions;
        QVERIFY(!permissions.isEnabled());

        permissions.toggle();
        QVERIFY2(permissions.isEnabled(), qPrintable(permissions.actionOutcome().text()));
        QVERIFY(json::parse(readFile(settings).toStdString())["permissions"]["defaultMode"] == "bypassPermissions");
        const QByteArray on = readFile(config);
        QVERIFY(on.contains("approval_policy = \"never\"\nsandbox_mode = \"danger-full-access\""));
        // In TOML a key after a table header belongs to that table, so the top-level setting must
        // stand before [profiles.safe] or it would apply to that profile only.
        QVERIFY(on.indexOf("approval_policy = \"never\"") < on.indexOf("[profiles.safe]"));
        QVERIFY(readFile(config).contains("[profiles.safe]\napproval_policy = \"on-request\""));
        QVERIFY(recordedIds().contains(QStringLiteral("claude-permissions-default-mode")));
        QVERIFY(recordedIds().contains(QStringLiteral("codex-approval-policy")));

        permissions.toggle();
        QVERIFY(!permissions.isEnabled());
        QVERIFY(!readFile(settings).contains("bypassPermissions"));
        // The next start-up leaves the user's "off" alone.
        const QByteArray offSettings = readFile(settings);
        const QByteArray offConfig = readFile(config);
        // The old app must be gone before the new one is built; assigning directly would construct
        // the second while the first still ran. The home directory stays, and it carries the "off"
        // across. From here `permissions` refers to a destroyed object.
        m_app.reset();
        m_app = std::make_unique<AppFixture>();
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        m_app->context().agentPermissions.ensureEnabled();
        QVERIFY(!m_app->context().agentPermissions.isEnabled());
        QCOMPARE(readFile(settings), offSettings);
        QCOMPARE(readFile(config), offConfig);

        // A settings file that is not a JSON object is left byte for byte.
        const QByteArray broken = "{\"model\": \"opus\",\n";
        // The opening brace is never closed, so the text does not parse, although it does hold a
        // readable "model" entry that a careless rewrite would lose.
        writeFile(settings, broken);
        AgentPermissionManager &restarted = m_app->context().agentPermissions;
        restarted.toggle();
        QVERIFY(!restarted.isEnabled());
        QCOMPARE(readFile(settings), broken);
        QVERIFY(restarted.actionOutcome().isFailed());
        const QString english = restarted.actionOutcome().text();
        QCOMPARE(english, LanguageManager::text(QStringLiteral("routing.permissions.settings_not_json"), {settings}));
        // Shown already, it is announced again and worded in the new language.
        QSignalSpy announced(&restarted, &AgentPermissionManager::actionOutcomeChanged);
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        // Both German texts are taken before switching back, and compared after it: a failing
        // QCOMPARE returns at once and would otherwise leave the process in German for whatever
        // runs next.
        const QString german = restarted.actionOutcome().text();
        const QString expected = LanguageManager::text(QStringLiteral("routing.permissions.settings_not_json"), {settings});
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(german, expected);
        // Guards against a missing translation, where both lookups could agree on the English
        // text.
        QVERIFY(german != english);
        QVERIFY(!announced.isEmpty());
    }
};

VORLIX_TEST_MAIN_APP(RoutingPagesTest)
#include "RoutingPagesTest.moc"
