// The Agent Team page in the app's own composition, on the reference daemon
// over real tmux and the relay peer: a team created from the page is real
// panes with their states, its creation spoken as it shows; a slow load of
// another computer's roster that ends after the switch to this computer is
// dropped; a rename the daemon refuses
// is shown as a failure; a creation the relay refuses offers its remedy,
// worded in each language; Stop pressed twice completes one task; names are
// checked before anything is created; the page with two teams and a group,
// light and dark; a team's manager is shown once; a removal takes exactly
// the teams its confirmation named; a long team name leaves its manager and
// model whole; the header's symbol is sized to its text; a roster of any size
// makes only the cards and workers in sight, and a card's outside texts are
// bounded.
#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/Contrast.h"
#include "support/CrewRegistryIds.h"
#include "support/MadeItems.h"
#include "support/QmlRenderer.h"
#include "support/TestTime.h"
#include "support/TestWait.h"

#include <Foundation/LanguageManager.h>
#include <Teams/CrewControlManager.h>
#include <Teams/CrewControlPage.h>
#include <Teams/CrewTeamDraft.h>
#include <UiKit/AccessibilityAnnouncer.h>
#include <UiKit/VovevTheme.h>
#include <UiKit/VovevThemeAttached.h>
#include <relay/RelayCrewPeer.h>

#include <nlohmann/json.hpp>

#include <QAccessible>
#include <QDir>
#include <QGuiApplication>
#include <QStyleHints>
#include <QFile>
#include <QQmlProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

namespace {

QString vorlixHome()
{
    return qEnvironmentVariable("VORLIX_HOME");
}

// The tool as the home folder has it; its output, or "" when it failed.
QString tool(const QStringList &args)
{
    QByteArray out, err;
    const int status = DaemonFixture::runTool(args, &out, &err, {}, std::chrono::seconds(40),
                                              vorlixHome() + QStringLiteral("/bin/vorlix"));
    if (status != 0)
        qWarning("vorlix %s: %s", qPrintable(args.join(QLatin1Char(' '))), err.constData());
    return status == 0 ? QString::fromUtf8(out).trimmed() : QString();
}

nlohmann::json routerState(const QString &crewId)
{
    QFile file(vorlixHome() + QStringLiteral("/crew/router-") + crewId + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

// The box of what is drawn over `item` in `image`: the pixels at least half
// as far from the colour most of its area has as the farthest one.
QRect inkBox(const QImage &image, const QQuickItem *item)
{
    const double scale = image.devicePixelRatio();
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRect area = QRectF(scene.topLeft() * scale, scene.size() * scale).toAlignedRect() & image.rect();
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(ground))
            ground = it.key();
    const auto distance = [ground](QRgb c) {
        return std::abs(qRed(c) - qRed(ground)) + std::abs(qGreen(c) - qGreen(ground)) + std::abs(qBlue(c) - qBlue(ground));
    };
    int farthest = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        farthest = std::max(farthest, distance(it.key()));
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (farthest > 0 && distance(image.pixel(x, y)) * 2 >= farthest)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The team ids in the daemon's registry, in order.
QStringList registryTeams()
{
    return crewRegistryIds(tool({QStringLiteral("crew"), QStringLiteral("registry-list")}).toUtf8());
}

} // namespace

class AgentTeamPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    CrewControlManager &manager() { return m_app->context().crewControl; }

    bool start(bool relay = false)
    {
        AppFixture::Options options;
        options.installTool = true;
        options.relay = relay;
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        if (!m_app->start(&why)) {
            qWarning("%s", qPrintable(why));
            return false;
        }
        return true;
    }

    bool showPage()
    {
        if (!m_app->showMainWindow())
            return false;
        m_app->showSurface(QStringLiteral("crew-control"));
        return TestWait::until([this] { return m_app->item(QStringLiteral("crewControlView")) != nullptr; },
                               TestTime::ms(10000));
    }

    QQuickItem *waitItem(const QString &name, int ms = 10000)
    {
        QQuickItem *found = nullptr;
        TestWait::until([&] { return (found = m_app->item(name)) && found->isVisible(); }, TestTime::ms(ms));
        return found;
    }

    // A new team made with the tool; its id.
    QString toolTeam(const QString &project, int workers, const QString &task = {})
    {
        QStringList args{QStringLiteral("crew"), QStringLiteral("create"), QStringLiteral("--project"), project,
                         QStringLiteral("--size"), QString::number(workers), QStringLiteral("--model"), QStringLiteral("sonnet")};
        if (!task.isEmpty())
            args << QStringLiteral("--task") << task;
        const QString line = tool(args);
        return line.section(QLatin1Char(' '), 2, 2);
    }

    // Another computer ("Studio") whose one team has a long name and a
    // manager on a model, as the relay lists it; shown on the page.
    bool showRemoteTeam(RelayCrewPeer &crews, const QString &project)
    {
        crews.setBoard(7, nlohmann::json::array(
                              {{{"paneId", "%4"}, {"project", project.toStdString()}, {"crewId", "long-r1"}, {"role", "manager"},
                                {"windowId", "@1"}, {"model", "opus"}},
                               {{"paneId", "%5"}, {"project", project.toStdString()}, {"crewId", "long-r1"}, {"windowId", "@1"},
                                {"status", "working"}, {"contextPct", 0.9}}}));
        if (!showPage())
            return false;
        m_app->context().activeMachine.selectRemote(7, QStringLiteral("Studio"));
        return waitItem(QStringLiteral("crew-card-long-r1"), 15000) != nullptr;
    }

    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_app->window(), c.toLatin1());
    }

    void typeInto(QQuickItem *field, const QString &text)
    {
        m_app->click(field);
        type(text);
    }

    void screenshot(const QString &name)
    {
        auto *theme = qobject_cast<VovevThemeAttached *>(
            qmlAttachedPropertiesObject<VovevTheme>(m_app->window()->contentItem(), true));
        QVERIFY(theme);
        for (const bool dark : {false, true}) {
            theme->setScheme(dark ? VovevThemeAttached::Dark : VovevThemeAttached::Light);
            TestWait::run(150);
            const QImage image = QmlRenderer::grab(m_app->window());
            QVERIFY(!image.isNull());
            QmlRenderer::saveToTestOutput(image, name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        }
        theme->setScheme(VovevThemeAttached::Inherit);
    }

private Q_SLOTS:
    void init()
    {
        // The page's bindings settle: a loop among them fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop detected")));
    }

    void cleanup()
    {
        // The computer picked is stored: the next test starts on this one.
        if (m_app)
            m_app->context().activeMachine.selectThisMac();
        m_app.reset();
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        // Each test starts without the teams of the one before.
        QDir(vorlixHome() + QStringLiteral("/crew")).removeRecursively();
    }

    // The form's team size beside the worker count, in each language: one
    // worker and more, following a switch while it shows.
    void theTeamSizeIsWordedInEachLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("three");
        QTest::newRow("en") << "en" << "1 mgr + 1 worker" << "1 mgr + 3 workers";
        QTest::newRow("de") << "de" << "1 Mgr + 1 Worker" << "1 Mgr + 3 Worker";
        QTest::newRow("ja") << "ja" << "\u30DE\u30CD\u30FC\u30B8\u30E3\u30FC 1 + \u30EF\u30FC\u30AB\u30FC 1"
                            << "\u30DE\u30CD\u30FC\u30B8\u30E3\u30FC 1 + \u30EF\u30FC\u30AB\u30FC 3";
    }
    void theTeamSizeIsWordedInEachLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, one);
        QFETCH(QString, three);
        QVERIFY(start());
        QVERIFY(showPage());
        m_app->click(waitItem(QStringLiteral("crew-control-create")));
        m_app->click(waitItem(QStringLiteral("crew-create-team")));
        QQuickItem *size = waitItem(QStringLiteral("crew-spawn-size"));
        QVERIFY(size);
        LanguageManager::shared().setLanguage(language);
        auto *page = m_app->item(QStringLiteral("crewControlView"))->property("page").value<CrewControlPage *>();
        QVERIFY(page);
        CrewTeamDraft &form = *page->teamForm();
        form.setWorkerCount(3);
        QTRY_COMPARE_WITH_TIMEOUT(size->property("text").toString(), three, 5000);
        form.setWorkerCount(1);
        QTRY_COMPARE_WITH_TIMEOUT(size->property("text").toString(), one, 5000);
    }

    void aTeamCreatedFromThePageIsRealPanes()
    {
        QVERIFY(start());
        QVERIFY(showPage());
        QTRY_COMPARE_WITH_TIMEOUT(manager().loadState().kind(), LoadState::Kind::Empty, 15000);
        QVERIFY(waitItem(QStringLiteral("crewEmpty")));

        // The user opens "New agent team" from the create menu and fills the form.
        m_app->click(waitItem(QStringLiteral("crew-control-create")));
        m_app->click(waitItem(QStringLiteral("crew-create-team")));
        QQuickItem *project = waitItem(QStringLiteral("crew-spawn-project"));
        QVERIFY(project);
        typeInto(project, QStringLiteral("Shop API"));
        QSignalSpy spoken(AccessibilityAnnouncer::instance(), &AccessibilityAnnouncer::announced);
        m_app->click(waitItem(QStringLiteral("crew-spawn-create")));

        QTRY_COMPARE_WITH_TIMEOUT(manager().spawnState().kind(), CrewSpawnState::Kind::Done, 30000);
        const QString created = QStringLiteral("Agent team created for \u201CShop API\u201D (1 mgr + 3 claude workers, sonnet).");
        QCOMPARE(manager().spawnState().message(), created);
        // Spoken as it shows, as the page's other outcomes are.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(spoken.cbegin(), spoken.cend(),
                                             [&](const QList<QVariant> &said) { return said.constFirst().toString() == created; }),
                                 5000);
        // Four real panes in the daemon's tmux, each marked with its team.
        const QStringList panes = AppFixture::tmux({QStringLiteral("list-panes"), QStringLiteral("-a"), QStringLiteral("-F"),
                                                    QStringLiteral("#{pane_id} #{@vorlix-crew-id} #{@vorlix-crew-role}")})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(panes.size(), 4);
        const QString crewId = panes.first().section(QLatin1Char(' '), 1, 1);
        QVERIFY(crewId.startsWith(QStringLiteral("shop-api-")));
        QCOMPARE(panes.filter(QStringLiteral(" manager")).size(), 1);

        // The roster shows the team, its manager and three workers with their states.
        QTRY_VERIFY_WITH_TIMEOUT(manager().entry(crewId).has_value(), 15000);
        const CrewInfo team = *manager().entry(crewId);
        QCOMPARE(team.project, QStringLiteral("Shop API"));
        QCOMPARE(team.managerPaneId, panes.first().section(QLatin1Char(' '), 0, 0));
        QCOMPARE(team.members.size(), 4);  // the registry lists the manager among the members
        for (const CrewMember &member : team.members)
            QVERIFY2(member.state == QStringLiteral("idle") || member.state == QStringLiteral("working"),
                     qPrintable(member.state.value_or(QStringLiteral("<none>"))));
        QVERIFY(waitItem(QStringLiteral("crew-card-") + crewId));
        QVERIFY(waitItem(QStringLiteral("crew-member-") + team.members.at(1).paneId));
    }

    // Another computer's roster is slow; the user switches back to this
    // computer before it arrives. This computer's roster stays, and no command
    // is ever given the other computer's window ids.
    void aSlowRemoteLoadFinishingAfterTheSwitchIsDropped()
    {
        QVERIFY(start(true));
        RelayCrewPeer crews(m_app->relay());
        crews.setBoard(7, nlohmann::json::array(
                              {{{"paneId", "%0"}, {"project", ""}, {"windowId", "@0"}, {"agentKind", "codex"}, {"windowName", "Studio agents"}},
                               {{"paneId", "%1"}, {"project", "web"}, {"crewId", "web-r1"}, {"role", "manager"}, {"windowId", "@1"}}}));
        crews.setBoardDelay(2500);
        const QString local = toolTeam(QStringLiteral("Local work"), 1);
        QVERIFY(!local.isEmpty());
        QVERIFY(showPage());
        QTRY_VERIFY_WITH_TIMEOUT(manager().entry(local).has_value(), 15000);

        m_app->context().activeMachine.selectRemote(7, QStringLiteral("Studio"));
        QVERIFY(m_app->relay().waitForRequests("GET", "/api/sessions", 1, 5000));
        m_app->context().activeMachine.selectThisMac();
        QTRY_VERIFY_WITH_TIMEOUT(manager().entry(local).has_value() && manager().loadState().kind() == LoadState::Kind::Loaded, 15000);

        // The remote answer arrives now, and is not published.
        TestWait::run(3500);
        QVERIFY(manager().entry(local).has_value());
        QVERIFY(!manager().entry(QStringLiteral("web-r1")).has_value());
        QVERIFY(!manager().entry(QStringLiteral("group:@0")).has_value());
        QCOMPARE(manager().rosterTarget(), std::optional<MachineTarget>(MachineTarget::thisMac()));
    }

    // Another computer's roster comes from the relay; a team made there goes
    // to the relay with that computer's id; what only this computer can do
    // is refused with one sentence.
    void anotherComputersTeamsGoThroughTheRelay()
    {
        QVERIFY(start(true));
        RelayCrewPeer crews(m_app->relay());
        crews.setBoard(7, nlohmann::json::array(
                              {{{"paneId", "%1"}, {"project", "web"}, {"crewId", "web-r1"}, {"role", "manager"}, {"windowId", "@1"},
                                {"model", "opus"}},
                               {{"paneId", "%2"}, {"project", "web"}, {"crewId", "web-r1"}, {"windowId", "@1"}, {"status", "working"},
                                {"contextPct", 0.9}}}));
        QVERIFY(showPage());
        m_app->context().activeMachine.selectRemote(7, QStringLiteral("Studio"));
        QTRY_VERIFY_WITH_TIMEOUT(manager().entry(QStringLiteral("web-r1")).has_value(), 15000);
        const CrewInfo remote = *manager().entry(QStringLiteral("web-r1"));
        QCOMPARE(remote.managerModel, QStringLiteral("opus"));
        QCOMPARE(remote.members.size(), 1);
        QCOMPARE(remote.members.at(0).state, QStringLiteral("working"));
        QVERIFY(waitItem(QStringLiteral("crew-card-web-r1")));

        manager().spawn(QStringLiteral("api"), 2, QStringLiteral("sonnet"), std::nullopt, QStringLiteral("codex"));
        QTRY_COMPARE_WITH_TIMEOUT(manager().spawnState().kind(), CrewSpawnState::Kind::Done, 15000);
        const QList<RelayPeerRequest> created = m_app->relay().requests("POST", "/api/crew/create");
        QCOMPARE(created.size(), 1);
        QVERIFY(created.at(0).json() == nlohmann::json::parse(R"({"project":"api","size":2,"model":"sonnet","agent":"codex","daemonId":7})"));
        QTRY_VERIFY_WITH_TIMEOUT(manager().entry(QStringLiteral("api-r1")).has_value(), 15000);

        manager().stopTask(QStringLiteral("web-r1"), QStringLiteral("%2"));
        QCOMPARE(manager().actionOutcome().text(),
                 QStringLiteral("Stopping a task isn't available yet for a remote machine (Studio) \u2014 switch to it directly, "
                                "or select This computer."));
    }

    // A creation the relay refuses shows in its form with the remedy the
    // refusal's rule offers, and both are worded again after a language switch.
    void aRefusedCreationOffersItsRemedyInEachLanguage()
    {
        QVERIFY(start(true));
        RelayCrewPeer crews(m_app->relay());
        crews.setBoard(7, nlohmann::json::array());
        QVERIFY(showPage());
        m_app->context().activeMachine.selectRemote(7, QStringLiteral("Studio"));
        QTRY_VERIFY_WITH_TIMEOUT(manager().loadState().kind() == LoadState::Kind::Empty
                                     && manager().rosterTarget() == std::optional(m_app->context().activeMachine.target()),
                                 15000);
        // From now on the relay asks for a sign-in the app does not hold.
        crews.setBearerToken(QByteArray("another-session"));
        m_app->click(waitItem(QStringLiteral("crew-control-create")));
        m_app->click(waitItem(QStringLiteral("crew-create-team")));
        typeInto(waitItem(QStringLiteral("crew-spawn-project")), QStringLiteral("api"));
        m_app->click(waitItem(QStringLiteral("crew-spawn-create")));
        QTRY_COMPARE_WITH_TIMEOUT(manager().spawnState().kind(), CrewSpawnState::Kind::Failed, 15000);
        QVERIFY(manager().spawnState().failure().isStatus(401));

        QQuickItem *remedy = waitItem(QStringLiteral("failure-action-session_expired"));
        QVERIFY(remedy);
        const auto message = [remedy] {
            for (QQuickItem *sibling : remedy->parentItem()->childItems()) {
                if (sibling->objectName() == QLatin1String("failureMessage"))
                    return sibling->property("text").toString();
            }
            return QString();
        };
        QStringList shown;
        for (const char *language : {"en", "de"}) {
            LanguageManager::shared().setLanguage(QString::fromLatin1(language));
            QCOMPARE(message(), manager().spawnState().failure().text());
            QVERIFY(remedy->isVisible());
            QCOMPARE(remedy->property("text").toString(), LanguageManager::text(QStringLiteral("relay_error.action.sign_in")));
            shown << message();
        }
        QVERIFY2(shown.at(0) != shown.at(1), qPrintable(shown.join(QLatin1String(" | "))));
    }

    // The relay refuses this device for the account's other computers: the
    // page shows this computer's roster and says why.
    void anUnapprovedDeviceFallsBackToThisComputer()
    {
        QVERIFY(start(true));
        RelayCrewPeer crews(m_app->relay());
        crews.setBoard(7, nlohmann::json::array());
        crews.setUnapproved(7, true);
        const QString local = toolTeam(QStringLiteral("Local"), 1);
        m_app->context().activeMachine.selectRemote(7, QStringLiteral("Studio"));
        QVERIFY(showPage());
        QTRY_VERIFY_WITH_TIMEOUT(manager().crossDeviceNeedsApproval() && manager().entry(local).has_value(), 15000);
        QVERIFY(m_app->context().activeMachine.isLocal());
        QVERIFY(waitItem(QStringLiteral("crossDeviceApprovalHint")));
        QVERIFY(manager().loadState().kind() == LoadState::Kind::Loaded);
    }

    // Rename from a card's More menu, by mouse or by keyboard alone: the
    // dialog takes the keyboard on its name field, and keeps it once the menu
    // has closed, so what is typed next goes there.
    void theRenameDialogTakesTheKeyboard_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("by mouse") << false;
        QTest::newRow("by keyboard") << true;
    }
    void theRenameDialogTakesTheKeyboard()
    {
        QFETCH(bool, keyboard);
        QVERIFY(start());
        const QString crewId = toolTeam(QStringLiteral("Notes"), 1);
        QVERIFY(!crewId.isEmpty());
        QVERIFY(showPage());
        QTRY_VERIFY_WITH_TIMEOUT(manager().entry(crewId).has_value(), 15000);
        QQuickItem *more = waitItem(QStringLiteral("crew-more-") + crewId);
        QVERIFY(more);
        if (keyboard) {
            more->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(m_app->window(), Qt::Key_Space);
            QQuickItem *rename = waitItem(QStringLiteral("crew-rename-") + crewId);
            QTRY_VERIFY(rename && rename->isVisible());
            QTest::keyClick(m_app->window(), Qt::Key_Down);
            QTest::keyClick(m_app->window(), Qt::Key_Return);
        } else {
            m_app->click(more);
            m_app->click(waitItem(QStringLiteral("crew-rename-") + crewId));
        }
        QQuickItem *field = waitItem(QStringLiteral("crewDialogField"));
        QVERIFY(field);
        const auto fieldHasKeyboard = [&] { return m_app->window()->activeFocusItem() == field; };
        QTRY_VERIFY(fieldHasKeyboard());
        // The menu's closing leaves it there.
        TestWait::run(400);
        QVERIFY(fieldHasKeyboard());
        const QString before = field->property("text").toString();
        type(QStringLiteral("x"));
        QCOMPARE(field->property("text").toString(), before + QStringLiteral("x"));
        m_app->click(waitItem(QStringLiteral("crewDialogCancel")));
        QTRY_VERIFY(!field->isVisible());
    }

    // The daemon answers a rename with "ok": false (the team went meanwhile):
    // the page says the rename failed.
    void aRenameTheDaemonRefusesIsShownAsAFailure()
    {
        QVERIFY(start());
        const QString crewId = toolTeam(QStringLiteral("Docs"), 1);
        QVERIFY(!crewId.isEmpty());
        QVERIFY(showPage());
        QTRY_VERIFY_WITH_TIMEOUT(manager().entry(crewId).has_value(), 15000);

        m_app->click(waitItem(QStringLiteral("crew-more-") + crewId));
        // "Rename team" does on its Press action what a click does, as a screen reader presses it.
        QAccessibleInterface *rename = QAccessible::queryAccessibleInterface(waitItem(QStringLiteral("crew-rename-") + crewId));
        QVERIFY(rename && rename->actionInterface());
        QVERIFY(rename->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        rename->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QQuickItem *field = waitItem(QStringLiteral("crewDialogField"));
        QVERIFY(field);
        // Meanwhile the daemon forgets the team, behind the page's back.
        QVERIFY(QFile::remove(vorlixHome() + QStringLiteral("/crew/registry.json")));
        m_app->click(field);
        QTest::keyClick(m_app->window(), Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("Handbook"));
        m_app->click(waitItem(QStringLiteral("crewDialogConfirm")));

        QTRY_VERIFY_WITH_TIMEOUT(!manager().actionOutcome().isNone() && !manager().mutationInFlight(), 15000);
        QCOMPARE(manager().actionOutcome().text(), LanguageManager::text(QStringLiteral("window.name.rename_failed")));
        QVERIFY(!manager().mutationSucceeded());
        QQuickItem *banner = waitItem(QStringLiteral("crewActionBanner"));
        QVERIFY(banner);
        QCOMPARE(banner->property("message").toString(), LanguageManager::text(QStringLiteral("window.name.rename_failed")));
        // Shown already, it follows the language.
        const QString english = banner->property("message").toString();
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString german = LanguageManager::text(QStringLiteral("window.name.rename_failed"));
        QVERIFY(german != english);
        QTRY_COMPARE_WITH_TIMEOUT(banner->property("message").toString(), german, 5000);
    }

    // A double click on Stop completes the worker's task, not also the task
    // the first press handed it next.
    void stopPressedTwiceCompletesOneTask()
    {
        QVERIFY(start());
        const QString crewId = toolTeam(QStringLiteral("Pipeline"), 1);
        QVERIFY(!crewId.isEmpty());
        const QString router = vorlixHome() + QStringLiteral("/crew/bin/crew-router.sh");
        QByteArray out;
        QCOMPARE(DaemonFixture::runTool({router, QStringLiteral("route"), crewId, QStringLiteral("t1"), QStringLiteral("build")},
                                        &out, nullptr, {}, std::chrono::seconds(20), QStringLiteral("/bin/bash")), 0);
        QCOMPARE(DaemonFixture::runTool({router, QStringLiteral("route"), crewId, QStringLiteral("t2"), QStringLiteral("verify")},
                                        &out, nullptr, {}, std::chrono::seconds(20), QStringLiteral("/bin/bash")), 0);
        const nlohmann::json before = routerState(crewId);
        QCOMPARE(before["queue"].size(), std::size_t(1));
        QString worker;
        for (const auto &[pane, assignment] : before["assignments"].items())
            worker = QString::fromStdString(pane);
        QVERIFY(!worker.isEmpty());

        QVERIFY(showPage());
        QTRY_VERIFY_WITH_TIMEOUT(manager().entry(crewId).has_value(), 15000);
        QQuickItem *stop = waitItem(QStringLiteral("crew-stop-") + worker);
        QVERIFY(stop);
        // The row holds still before the user aims (a row that just moved takes no press).
        TestWait::run(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
        const QPointF centre = stop->mapToScene(QPointF(stop->width() / 2, stop->height() / 2));
        QTest::mouseClick(m_app->window(), Qt::LeftButton, {}, centre.toPoint());
        QTest::mouseClick(m_app->window(), Qt::LeftButton, {}, centre.toPoint());

        QTRY_VERIFY_WITH_TIMEOUT(!manager().actionOutcome().isNone() && manager().stoppingPaneIds().isEmpty(), 20000);
        TestWait::run(500);
        const nlohmann::json after = routerState(crewId);
        QVERIFY2(after["completed"] == nlohmann::json::array({"t1"}), after.dump().c_str());
        QVERIFY2(after["assignments"][worker.toStdString()]["taskId"] == "t2", after.dump().c_str());
        QVERIFY2(manager().actionOutcome().text().startsWith(QStringLiteral("Completed t1")), qPrintable(manager().actionOutcome().text()));
    }

    // The cards' own buttons: two more workers from the header's chip, a
    // group closed and a team removed after their confirmations.
    void theCardsActionsReachTheDaemon()
    {
        QVERIFY(start());
        const QString team = toolTeam(QStringLiteral("Billing"), 1);
        QVERIFY(!team.isEmpty());
        QVERIFY(!tool({QStringLiteral("agent-group"), QStringLiteral("create"), QStringLiteral("--count"), QStringLiteral("2"),
                       QStringLiteral("--model"), QStringLiteral("codex")}).isEmpty());
        QVERIFY(showPage());
        QTRY_COMPARE_WITH_TIMEOUT(manager().crews().size(), 2, 15000);
        const QString group = manager().crews().last().crewId;
        const QString groupWindow = *manager().crews().last().windowId;
        TestWait::run(500);  // the cards settle into their places

        m_app->click(waitItem(QStringLiteral("crew-add-agents-chip-") + team));
        QTRY_VERIFY_WITH_TIMEOUT(!manager().actionOutcome().isNone(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(manager().entry(team)->members.size(), 4, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(manager().actionOutcome().text() == QStringLiteral("Added 2 agents to the team."), 10000);

        m_app->click(waitItem(QStringLiteral("crew-remove-") + group));
        QQuickItem *title = waitItem(QStringLiteral("crewDialogTitle"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Close group"));
        m_app->click(waitItem(QStringLiteral("crewDialogConfirm")));
        QTRY_VERIFY_WITH_TIMEOUT(!manager().entry(group).has_value(), 15000);
        QVERIFY(!AppFixture::tmux({QStringLiteral("list-windows"), QStringLiteral("-a"), QStringLiteral("-F"),
                                   QStringLiteral("#{window_id}")}).split(QLatin1Char('\n')).contains(groupWindow));

        m_app->click(waitItem(QStringLiteral("crew-remove-") + team));
        QTRY_COMPARE_WITH_TIMEOUT(waitItem(QStringLiteral("crewDialogTitle"))->property("text").toString(),
                                  QStringLiteral("Remove agent team \u201CBilling\u201D?"), 5000);
        QCOMPARE(waitItem(QStringLiteral("crewDialogMessage"))->property("text").toString().endsWith(
                     QStringLiteral("Kills its 4 panes + tmux window. Can't be undone.")), true);
        m_app->click(waitItem(QStringLiteral("crewDialogConfirm")));
        QTRY_VERIFY_WITH_TIMEOUT(manager().loadState().kind() == LoadState::Kind::Empty, 15000);
        QCOMPARE(manager().actionOutcome().text(), QStringLiteral("Removed agent team for \u201CBilling\u201D."));
        QVERIFY(registryTeams().isEmpty());
        QVERIFY(waitItem(QStringLiteral("crewEmpty")));
    }

    // Panes of no team (a plain shell window) are not listed: the page says
    // there is no team yet, and counts no agent at work.
    void onlyPanesOfNoTeamShowTheEmptyState()
    {
        QVERIFY(start());
        AppFixture::tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("loose")});
        QVERIFY(showPage());
        QTRY_VERIFY_WITH_TIMEOUT(manager().loadState().kind() == LoadState::Kind::Loaded, 15000);
        QVERIFY(waitItem(QStringLiteral("crewNoneListed")));
        QVERIFY(!m_app->item(QStringLiteral("crewNoMatch"))->isVisible());
        AppFixture::tmux({QStringLiteral("kill-session"), QStringLiteral("-t"), QStringLiteral("loose")});
    }

    // The expanded card of this computer's team names its manager once, on
    // the manager line: the manager has no worker row and no Stop, which
    // would complete the manager's own task.
    void theManagerIsShownOnce()
    {
        QVERIFY(start());
        const QString crewId = toolTeam(QStringLiteral("Solo work"), 1);
        QVERIFY(!crewId.isEmpty());
        QVERIFY(showPage());
        QTRY_VERIFY_WITH_TIMEOUT(manager().entry(crewId).has_value(), 15000);
        const CrewInfo team = *manager().entry(crewId);
        QCOMPARE(team.members.size(), 2);  // the registry lists the manager among the members
        const QString worker = team.members.at(0).paneId == team.managerPaneId ? team.members.at(1).paneId : team.members.at(0).paneId;
        QVERIFY(waitItem(QStringLiteral("crew-stop-") + worker));
        QVERIFY(!m_app->item(QStringLiteral("crew-member-") + team.managerPaneId));
        QVERIFY(!m_app->item(QStringLiteral("crew-stop-") + team.managerPaneId));
    }

    // A long team name is shortened with an ellipsis in its card's header and
    // leaves room for what follows it (the kind's icon, the chip, the buttons).
    void aLongTeamNameIsShortenedInItsCard()
    {
        QVERIFY(start());
        const QString name = QStringLiteral("Quarterly infrastructure migration and observability overhaul squad");
        const QString crewId = toolTeam(name, 1);
        QVERIFY(!crewId.isEmpty());
        QVERIFY(showPage());
        QQuickItem *title = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((title = m_app->item(QStringLiteral("crew-title-") + crewId)) && title->isVisible(), 15000);
        QQuickItem *row = title->parentItem();
        QTRY_VERIFY(title->property("truncated").toBool());
        // The row's other items lie beside the title, none under it.
        const QRectF shown = title->mapRectToItem(row, QRectF(0, 0, title->width(), title->height()));
        QVERIFY2(shown.right() <= row->width(), qPrintable(QStringLiteral("%1 > %2").arg(shown.right()).arg(row->width())));
        for (QQuickItem *other : row->childItems()) {
            if (other == title || !other->isVisible() || other->width() <= 0)
                continue;
            const QRectF place(other->x(), other->y(), other->width(), other->height());
            QVERIFY2(!place.intersects(shown.adjusted(0.5, 0, -0.5, 0)),
                     qPrintable(QStringLiteral("%1 overlaps the title").arg(QString::fromUtf8(other->metaObject()->className()))));
        }
    }

    // Beside a long team name the manager's pane and model show whole: the
    // name gives way first.
    void aLongTeamNameLeavesItsManagerAndModelWhole()
    {
        QVERIFY(start(true));
        RelayCrewPeer crews(m_app->relay());
        QVERIFY(showRemoteTeam(crews, QStringLiteral("Quarterly infrastructure migration for the western data centre cluster forty-two")));
        QQuickItem *title = m_app->item(QStringLiteral("crew-title-long-r1"));
        QQuickItem *summary = waitItem(QStringLiteral("crew-manager-long-r1"));
        QVERIFY(title && summary);
        QTRY_VERIFY(title->property("truncated").toBool());
        QCOMPARE(summary->property("text").toString(), QStringLiteral("mgr %4 \u00B7 opus"));
        QVERIFY2(!summary->property("truncated").toBool(),
                 qPrintable(QStringLiteral("%1 of %2 px").arg(summary->width()).arg(summary->implicitWidth())));
    }

    // The symbol before "Showing Studio" draws as tall and as wide as the
    // text beside it is tall, and no taller than half again that.
    void theShowingSymbolIsSizedToItsText()
    {
        QVERIFY(start(true));
        RelayCrewPeer crews(m_app->relay());
        QVERIFY(showRemoteTeam(crews, QStringLiteral("web")));
        QQuickItem *symbol = waitItem(QStringLiteral("crewShowingSymbol"));
        QQuickItem *text = waitItem(QStringLiteral("crewShowingMachine"));
        QVERIFY(symbol && text);
        QTRY_COMPARE(text->property("text").toString(), QStringLiteral("Showing Studio"));
        const QImage image = QmlRenderer::grab(m_app->window());
        const QRect glyph = inkBox(image, symbol);
        const QRect words = inkBox(image, text);
        const QString sizes = QStringLiteral("symbol %1x%2, text %3 tall").arg(glyph.width()).arg(glyph.height()).arg(words.height());
        QVERIFY2(!words.isEmpty() && glyph.height() * 5 >= words.height() * 4 && glyph.width() * 5 >= words.height() * 4,
                 qPrintable(sizes));
        QVERIFY2(glyph.height() * 2 <= words.height() * 3, qPrintable(sizes));
    }

    // A team's remove button, at rest on the dark glass, reads as a control
    // (3:1): its brightest ink against the fill the button draws most.
    void theRemoveButtonReadsOnTheDarkGlass()
    {
        QVERIFY(start());
        const QString crewId = toolTeam(QStringLiteral("contrast"), 1);
        QVERIFY(!crewId.isEmpty());
        QVERIFY(showPage());
        QQuickItem *remove = waitItem(QStringLiteral("crew-remove-") + crewId, 15000);
        QVERIFY(remove);
        QTest::mouseMove(m_app->window(), QPoint(1, 1));
        auto *theme = qobject_cast<VovevThemeAttached *>(
            qmlAttachedPropertiesObject<VovevTheme>(m_app->window()->contentItem(), true));
        QVERIFY(theme);
        theme->setScheme(VovevThemeAttached::Dark);
        TestWait::run(150);  // the scheme's colour animations
        const QImage image = QmlRenderer::grab(m_app->window());
        theme->setScheme(VovevThemeAttached::Inherit);
        const double scale = image.devicePixelRatio();
        const QRectF area = remove->mapRectToScene(QRectF(0, 0, remove->width(), remove->height()));
        QHash<QRgb, int> counts;
        for (int y = int(area.top() * scale); y < int(area.bottom() * scale); ++y)
            for (int x = int(area.left() * scale); x < int(area.right() * scale); ++x)
                ++counts[image.pixel(x, y)];
        QVERIFY(!counts.isEmpty());
        QRgb ground = counts.constBegin().key();
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            if (it.value() > counts.value(ground))
                ground = it.key();
        double best = 1.0;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            best = std::max(best, Contrast::ratio(QColor(it.key()), QColor(ground)));
        QVERIFY2(best >= 3.0, qPrintable(QStringLiteral("%1:1 on %2").arg(best, 0, 'f', 2).arg(QColor(ground).name())));
    }

    // Removal takes the teams its confirmation named, once, whatever the
    // user does around it. The daemon removes teams by project: the
    // confirmation names every team of it, and Cancel removes none; a team of
    // the project made while it is open is named and asked about again, never
    // removed unseen.
    void removalTakesWhatTheConfirmationNamed_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("two teams of one project") << QStringLiteral("same project");
        QTest::newRow("double press on the confirmation") << QStringLiteral("double press");
        QTest::newRow("press during a roster reload") << QStringLiteral("press during reload");
        QTest::newRow("reload in flight during the removal") << QStringLiteral("reload during removal");
        QTest::newRow("a team of the project made while it is open") << QStringLiteral("made while open");
    }
    void removalTakesWhatTheConfirmationNamed()
    {
        QFETCH(QString, scenario);
        QVERIFY(start());
        const QString api1 = toolTeam(QStringLiteral("api"), 2);
        const QString api2 = toolTeam(QStringLiteral("api"), 1);
        const QString web = toolTeam(QStringLiteral("web"), 1);
        QVERIFY(!api1.isEmpty() && !api2.isEmpty() && !web.isEmpty());
        QVERIFY(showPage());
        QTRY_COMPARE_WITH_TIMEOUT(manager().crews().size(), 3, 15000);

        const bool madeWhileOpen = scenario == QLatin1String("made while open");
        const bool sameProject = scenario == QLatin1String("same project") || madeWhileOpen;
        const QString target = sameProject ? api2 : web;
        const QStringList staying = sameProject ? QStringList{web} : QStringList{api1, api2};

        if (scenario == QLatin1String("press during reload"))
            manager().refresh();
        m_app->click(waitItem(QStringLiteral("crew-remove-") + target));
        QQuickItem *title = waitItem(QStringLiteral("crewDialogTitle"));
        QVERIFY(title);
        QQuickItem *message = waitItem(QStringLiteral("crewDialogMessage"));
        if (sameProject) {
            QCOMPARE(title->property("text").toString(), QStringLiteral("Remove 2 agent teams of \u201Capi\u201D?"));
            const QString text = message->property("text").toString();
            QVERIFY2(text.contains(QStringLiteral("\u201Capi\u201D (") + api1 + QStringLiteral("): 3 panes"))
                         && text.contains(QStringLiteral("\u201Capi\u201D (") + api2 + QStringLiteral("): 2 panes"))
                         && text.endsWith(QStringLiteral("Kills 5 panes + 2 tmux windows. Can't be undone.")),
                     qPrintable(text));
            QCOMPARE(waitItem(QStringLiteral("crewDialogConfirm"))->property("text").toString(), QStringLiteral("Remove 2 Agent Teams"));
        }
        if (madeWhileOpen) {
            // Another terminal makes a third team of the project meanwhile;
            // the confirmation reads the roster again and asks again.
            const QString api3 = toolTeam(QStringLiteral("api"), 1);
            QVERIFY(!api3.isEmpty());
            m_app->click(waitItem(QStringLiteral("crewDialogConfirm")));
            QTRY_COMPARE_WITH_TIMEOUT(title->property("text").toString(), QStringLiteral("Remove 3 agent teams of \u201Capi\u201D?"), 15000);
            QVERIFY(message->property("text").toString().contains(QStringLiteral("\u201Capi\u201D (") + api3));
            QVERIFY(title->isVisible());
            QCOMPARE(registryTeams().size(), 4);
            QVERIFY(manager().actionOutcome().isNone());
        } else if (sameProject) {
            // Cancel removes nothing.
            m_app->click(waitItem(QStringLiteral("crewDialogCancel")));
            QTRY_VERIFY(!m_app->item(QStringLiteral("crewDialogTitle")) || !m_app->item(QStringLiteral("crewDialogTitle"))->isVisible());
            manager().refresh();
            QTRY_VERIFY_WITH_TIMEOUT(manager().loadState().kind() == LoadState::Kind::Loaded, 15000);
            QCOMPARE(registryTeams().size(), 3);
            QVERIFY(manager().actionOutcome().isNone());
            m_app->click(waitItem(QStringLiteral("crew-remove-") + target));
            QVERIFY(waitItem(QStringLiteral("crewDialogTitle")));
        } else {
            QCOMPARE(title->property("text").toString(), QStringLiteral("Remove agent team \u201Cweb\u201D?"));
        }

        // Whether the roster still showed a team of the removal when the
        // removal let go of its cards.
        bool shownWhenReleased = false;
        QObject watch;
        QObject::connect(&manager(), &CrewControlManager::removingCrewIdChanged, &watch, [&] {
            if (manager().removingCrewId())
                return;
            for (const CrewInfo &info : manager().crews())
                shownWhenReleased |= !staying.contains(info.crewId) && info.isTeam();
        });
        QQuickItem *confirm = waitItem(QStringLiteral("crewDialogConfirm"));
        QVERIFY(confirm);
        if (scenario == QLatin1String("double press")) {
            const QPointF centre = confirm->mapToScene(QPointF(confirm->width() / 2, confirm->height() / 2));
            QTest::mouseClick(m_app->window(), Qt::LeftButton, {}, centre.toPoint());
            QTest::mouseClick(m_app->window(), Qt::LeftButton, {}, centre.toPoint());
        } else {
            m_app->click(confirm);
        }
        if (scenario == QLatin1String("reload during removal"))
            manager().refresh();

        QTRY_VERIFY_WITH_TIMEOUT(!manager().actionOutcome().isNone() && !manager().removingCrewId(), 20000);
        QCOMPARE(manager().actionOutcome().text(), madeWhileOpen ? QStringLiteral("Removed 3 agent teams for \u201Capi\u201D.")
                                                   : sameProject ? QStringLiteral("Removed 2 agent teams for \u201Capi\u201D.")
                                                                 : QStringLiteral("Removed agent team for \u201Cweb\u201D."));
        QVERIFY(!shownWhenReleased);
        QCOMPARE(registryTeams(), staying);
        QStringList shown;
        for (const CrewInfo &info : manager().crews())
            shown << info.crewId;
        QCOMPARE(shown.size(), staying.size());
        for (const QString &id : staying)
            QVERIFY2(shown.contains(id), qPrintable(shown.join(QLatin1Char(' '))));
        // A second press landed on no confirmation of another removal.
        if (m_app->item(QStringLiteral("crewDialogTitle")) && m_app->item(QStringLiteral("crewDialogTitle"))->isVisible())
            m_app->click(waitItem(QStringLiteral("crewDialogCancel")));
        QCOMPARE(registryTeams(), staying);
    }

    // A name the rule refuses never reaches the tool: no team is made.
    void aNameTheRuleRefusesCreatesNothing()
    {
        QVERIFY(start());
        QVERIFY(showPage());
        QTRY_VERIFY_WITH_TIMEOUT(manager().loadState().kind() == LoadState::Kind::Empty, 15000);
        m_app->click(waitItem(QStringLiteral("crew-control-create")));
        m_app->click(waitItem(QStringLiteral("crew-create-team")));
        typeInto(waitItem(QStringLiteral("crew-spawn-project")), QStringLiteral("shop; rm -rf ~"));
        m_app->click(waitItem(QStringLiteral("crew-spawn-create")));
        QTRY_COMPARE_WITH_TIMEOUT(manager().spawnState().kind(), CrewSpawnState::Kind::Failed, 5000);
        QCOMPARE(manager().spawnState().message(), LanguageManager::text(QStringLiteral("crew.message.project_characters")));
        // The characters it names read as typed: "%", not the tables' escaped "%%".
        QVERIFY2(manager().spawnState().message().contains(QStringLiteral(" # % ")), qPrintable(manager().spawnState().message()));
        // What the project field takes is what the refusal says.
        for (const QString &name : {QStringLiteral("shop.v2"), QStringLiteral("api:8080"), QStringLiteral("team#1")}) {
            manager().spawn(name, 1, QStringLiteral("sonnet"), std::nullopt, QStringLiteral("codex"));
            QCOMPARE(manager().spawnState().message(), LanguageManager::text(QStringLiteral("crew.message.project_characters")));
        }
        manager().spawn(QString(41, QLatin1Char('p')), 1, QStringLiteral("sonnet"), std::nullopt, QStringLiteral("codex"));
        QCOMPARE(manager().spawnState().message(), LanguageManager::text(QStringLiteral("crew.message.project_length")));
        TestWait::run(1000);
        QVERIFY(registryTeams().isEmpty());
        QCOMPARE(AppFixture::tmux({QStringLiteral("list-panes"), QStringLiteral("-a")}), QString());
    }

    // A card of outside texts of 100,000 characters (the team's name, its
    // manager's model, a worker's model and task): each is laid out bounded
    // and no accessible name carries it whole.
    void aCardsOutsideTextsAreBounded()
    {
        QVERIFY(start(true));
        RelayCrewPeer crews(m_app->relay());
        const std::string huge(100000, 'x');
        crews.setBoard(7, nlohmann::json::array({{{"paneId", "%1"}, {"project", "long"}, {"crewId", "long-r1"}, {"role", "manager"},
                                                  {"windowId", "@1"}, {"crewDisplayName", huge}, {"managerModel", huge}},
                                                 {{"paneId", "%2"}, {"project", "long"}, {"crewId", "long-r1"}, {"windowId", "@1"},
                                                  {"status", "working"}, {"model", huge}, {"task", huge}}}));
        QVERIFY(showPage());
        m_app->context().activeMachine.selectRemote(7, QStringLiteral("Studio"));
        QVERIFY(waitItem(QStringLiteral("crew-member-%2"), 15000));
        // The longest text laid out and the longest accessible name on the card.
        qsizetype text = 0;
        qsizetype name = 0;
        countItems(waitItem(QStringLiteral("crew-card-long-r1")), [&](QQuickItem *item) {
            const QVariant laidOut = item->property("text");
            if (laidOut.typeId() == QMetaType::QString)
                text = std::max(text, laidOut.toString().size());
            if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item))
                name = std::max(name, accessible->text(QAccessible::Name).size());
            return 0;
        });
        QVERIFY2(text >= 1000 && text < 1100, qPrintable(QString::number(text)));
        QVERIFY2(name >= 300 && name <= 400, qPrintable(QString::number(name)));
    }

    // Another computer's roster of any size, as the relay lists it: 10,000
    // teams, 10,000 groups, or a team of 10,000 workers. The page shows the
    // first card (or worker), makes a bounded number of them, and reaches the
    // last by scrolling its list.
    void aRosterOfAnySizeMakesOnlyWhatIsInSight_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("list");   // the list that scrolls
        QTest::addColumn<QString>("prefix"); // its items' names
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("teams") << "teams" << "crewRosterPanel" << "crew-card-" << "crew-card-t00000-r1" << "crew-card-t09999-r1";
        QTest::newRow("groups") << "groups" << "crewRosterPanel" << "crew-card-" << "crew-card-group:@0" << "crew-card-group:@9999";
        QTest::newRow("members") << "members" << "crew-members-big-r1" << "crew-member-" << "crew-member-%10000" << "crew-member-%19999";
    }

    void aRosterOfAnySizeMakesOnlyWhatIsInSight()
    {
        QFETCH(QString, shape);
        QFETCH(QString, list);
        QFETCH(QString, prefix);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QVERIFY(start(true));
        RelayCrewPeer crews(m_app->relay());
        nlohmann::json rows = nlohmann::json::array();
        if (shape == QLatin1String("members"))
            rows.push_back({{"paneId", "%1"}, {"project", "big"}, {"crewId", "big-r1"}, {"role", "manager"}, {"windowId", "@1"}});
        for (int i = 0; i < 10000; ++i) {
            const std::string n = std::to_string(i);
            char padded[8];
            std::snprintf(padded, sizeof padded, "%05d", i);
            if (shape == QLatin1String("teams"))
                rows.push_back({{"paneId", "%" + n}, {"project", std::string("p") + padded}, {"crewId", std::string("t") + padded + "-r1"},
                                {"role", "manager"}, {"windowId", "@" + n}});
            else if (shape == QLatin1String("groups"))
                rows.push_back({{"paneId", "%" + n}, {"project", "scratch"}, {"windowId", "@" + n}, {"windowName", std::string("w") + padded},
                                {"agent", "claude"}});
            else
                rows.push_back({{"paneId", "%" + std::to_string(10000 + i)}, {"project", "big"}, {"crewId", "big-r1"}, {"windowId", "@1"},
                                {"status", "working"}});
        }
        crews.setBoard(7, rows);
        QVERIFY(showPage());
        m_app->context().activeMachine.selectRemote(7, QStringLiteral("Studio"));
        QVERIFY(waitItem(first, 30000));
        const auto made = [&] { return madeItems(m_app->window()->contentItem(), prefix); };
        QVERIFY2(made() < 200, qPrintable(QString::number(made())));

        QMetaObject::invokeMethod(waitItem(list), "positionViewAtEnd");
        QVERIFY(waitItem(last));
        QVERIFY2(made() < 200, qPrintable(QString::number(made())));
    }

    // A closed card makes none of its body (the workers' list, add agents,
    // routing): opening the page makes only the card headers in sight, and
    // opening a card makes its body.
    void aClosedCardMakesNoneOfItsBody()
    {
        QVERIFY(start(true));
        RelayCrewPeer crews(m_app->relay());
        nlohmann::json rows = nlohmann::json::array();
        for (const char *team : {"web", "api"}) {
            const std::string name(team);
            rows.push_back({{"paneId", "%" + name + "1"}, {"project", name}, {"crewId", name + "-r1"}, {"role", "manager"},
                            {"windowId", "@" + name}});
            rows.push_back({{"paneId", "%" + name + "2"}, {"project", name}, {"crewId", name + "-r1"}, {"windowId", "@" + name},
                            {"status", "working"}});
        }
        crews.setBoard(7, rows);
        QVERIFY(showPage());
        m_app->context().activeMachine.selectRemote(7, QStringLiteral("Studio"));
        QVERIFY(waitItem(QStringLiteral("crew-card-web-r1"), 15000));
        QVERIFY(waitItem(QStringLiteral("crew-card-api-r1")));
        QQuickItem *root = m_app->window()->contentItem();
        const QStringList bodyParts{QStringLiteral("crew-members-"), QStringLiteral("crew-add-agents-"), QStringLiteral("crew-route-open-")};
        for (const QString &team : {QStringLiteral("web-r1"), QStringLiteral("api-r1")}) {
            for (const QString &part : bodyParts)
                QVERIFY2(madeItems(root, part + team) == 0, qPrintable(part + team));
        }

        m_app->click(waitItem(QStringLiteral("crew-toggle-web-r1")));
        QVERIFY(waitItem(QStringLiteral("crew-route-open-web-r1")));
        QVERIFY(waitItem(QStringLiteral("crew-member-%web2")));
        for (const QString &part : bodyParts) {
            QVERIFY2(madeItems(root, part + QStringLiteral("web-r1")) == 1, qPrintable(part));
            QVERIFY2(madeItems(root, part + QStringLiteral("api-r1")) == 0, qPrintable(part));
        }
    }

    void twoTeamsAndAGroup()
    {
        QVERIFY(start());
        const QString api = toolTeam(QStringLiteral("Shop API"), 3, QStringLiteral("plan the release"));
        const QString docs = toolTeam(QStringLiteral("Docs"), 1);
        QVERIFY(!api.isEmpty() && !docs.isEmpty());
        QVERIFY(!tool({QStringLiteral("agent-group"), QStringLiteral("create"), QStringLiteral("--count"), QStringLiteral("2"),
                       QStringLiteral("--model"), QStringLiteral("codex"), QStringLiteral("--name"), QStringLiteral("Scratch")})
                     .isEmpty());
        const QString router = vorlixHome() + QStringLiteral("/crew/bin/crew-router.sh");
        QCOMPARE(DaemonFixture::runTool({router, QStringLiteral("route"), api, QStringLiteral("T-12"), QStringLiteral("verify the checkout flow")},
                                        nullptr, nullptr, {}, std::chrono::seconds(20), QStringLiteral("/bin/bash")), 0);
        QVERIFY(showPage());
        QTRY_COMPARE_WITH_TIMEOUT(manager().crews().size(), 3, 15000);
        TestWait::run(500);  // the cards settle into their places
        m_app->click(waitItem(QStringLiteral("crew-toggle-") + api));
        QTRY_VERIFY(m_app->context().crewControl.entry(api) && waitItem(QStringLiteral("crew-member-") + manager().entry(api)->members.at(1).paneId));
        QVERIFY(waitItem(QStringLiteral("crew-route-open-") + api));
        TestWait::run(300);
        screenshot(QStringLiteral("agent-team-page"));

        // A rename asked for, then both create forms open.
        m_app->click(waitItem(QStringLiteral("crew-more-") + docs));
        m_app->click(waitItem(QStringLiteral("crew-rename-") + docs));
        QVERIFY(waitItem(QStringLiteral("crewDialogField")));
        TestWait::run(300);
        screenshot(QStringLiteral("agent-team-rename"));
        m_app->click(waitItem(QStringLiteral("crewDialogCancel")));
        QTRY_VERIFY(!m_app->item(QStringLiteral("crewDialogField")) || !m_app->item(QStringLiteral("crewDialogField"))->isVisible());
        m_app->click(waitItem(QStringLiteral("crew-control-create")));
        m_app->click(waitItem(QStringLiteral("crew-create-group")));
        m_app->click(waitItem(QStringLiteral("crew-control-create")));
        m_app->click(waitItem(QStringLiteral("crew-create-team")));
        QVERIFY(waitItem(QStringLiteral("crewGroupForm")));
        TestWait::run(300);
        screenshot(QStringLiteral("agent-team-forms"));
    }
};

VORLIX_TEST_MAIN_APP(AgentTeamPageTest)
#include "AgentTeamPageTest.moc"
