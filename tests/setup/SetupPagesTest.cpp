// The setup pages in the app's own main window, on the reference daemon and
// the relay peer: the setup checklist reads the supervisor's real findings
// (tmux found, nobody signed in) and its Sign In action leads to the sign-in
// page; the two setup pages have titles of their own and each counts the
// rows it shows; the pairing page opens its QR dialog, the code on screen
// decodes to the relay's payload, and the phone's claim ends with the
// daemon holding the token it was given; the tmux server the daemon mirrors
// is read and switched (a fallback and a refusal worded); the toolchain row
// opens its dialog on the pinned script from a loopback address; when the
// relay wants this computer to replace an older one, the recovery card hands the typed password to the
// relay once and keeps it no longer. The pages are rendered light and dark
// for review.

#include "support/AccountToken.h"
#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/MadeItems.h"
#include "support/QmlRenderer.h"
#include "support/TestWait.h"

#include <DesktopIsolationCore/UserDefaults.h>
#include <Foundation/LanguageManager.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <Setup/SetupChecklistRowModel.h>
#include <relay/RelayPairQRPeer.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQuickItem>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QAccessible>
#include <QTest>

namespace {

// The state of the checklist's row `rowId` ("" when it lists no such row).
QString rowState(SetupChecklistRowModel &rows, const QString &rowId)
{
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QModelIndex index = rows.index(i);
        if (rows.data(index, SetupChecklistRowModel::RowIdRole).toString() == rowId)
            return rows.data(index, SetupChecklistRowModel::StateRole).toString();
    }
    return {};
}

// What zbarimg reads in the image ("" when it finds no code).
QString decodeQR(const QImage &image)
{
    const QString path = TempHome::current()->path(QStringLiteral("qr-grab.png"));
    if (!image.save(path))
        return {};
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!zbar.waitForFinished(30000)) {
        zbar.kill();
        return {};
    }
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace

class SetupPagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    // Serves the toolchain's installer script, as its pinned address does.
    RelayPeer m_downloads;

    // Stops the service a pairing starts, until two checks a second apart find it down.
    static bool stopTheService()
    {
        const QString bin = qEnvironmentVariable("VORLIX_HOME") + QStringLiteral("/bin/vorlix");
        if (!QFileInfo::exists(bin))
            return true;  // never provisioned, nothing started
        int down = 0;
        for (int round = 0; round < 20 && down < 2; ++round) {
            QProcess::execute(bin, {QStringLiteral("daemon"), QStringLiteral("stop")});
            TestWait::run(1000);
            QProcess status;
            status.start(bin, {QStringLiteral("daemon"), QStringLiteral("status")});
            status.waitForFinished(30000);
            down = status.readAllStandardOutput().contains("launchd loaded : no") ? down + 1 : 0;
        }
        return down == 2;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Pairing provisions the daemon, which is done only in a home of its
        // own, never the account's ~/.vorlix.
        TempHome *temp = TempHome::current();
        temp->setEnv("VORLIX_HOME", temp->path(QStringLiteral("vorlix-home")));
        temp->setEnv("VORLIX_DESKTOP_PROVISION_LOG_DIR", temp->path(QStringLiteral("provision-logs")));
        // The installer script the build pinned, from a loopback address.
        QFile script(qEnvironmentVariable("VORLIX_SOURCE_DIR") + QStringLiteral("/VorlixDesktop/Setup/installer/kestrine-install.sh"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QVERIFY(m_downloads.start());
        m_downloads.on("GET", "/kestrine/install.sh", RelayPeerReply::bytes(200, script.readAll()));
        temp->setEnv("VORLIX_KESTRINE_INSTALLER_URL", m_downloads.baseUrl().toString() + QStringLiteral("/kestrine/install.sh"));
    }
    void init()
    {
        // The replacement case starts signed in, on a daemon with no credential.
        if (QByteArray(QTest::currentTestFunction()).startsWith("replacing")) {
            QFile::remove(qEnvironmentVariable("VORLIX_HOME") + QStringLiteral("/daemon/.env"));
            RelayAuthTokenStore::save(TestAccount::token());
        }
        AppFixture::Options options;
        options.relay = true;
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        QVERIFY(m_app->showMainWindow());
    }
    void cleanup() { m_app.reset(); }
    void cleanupTestCase() { QVERIFY(stopTheService()); }

    void theChecklistShowsWhatTheSupervisorFound()
    {
        m_app->showSurface(QStringLiteral("setup-status"));
        QTRY_VERIFY(m_app->item(QStringLiteral("setupChecklistView")));
        SetupChecklistRowModel &rows = *m_app->context().setupChecklist.rows();
        // tmux is on this computer (the daemon runs on it); nobody is signed in.
        QTRY_COMPARE_WITH_TIMEOUT(rowState(rows, QStringLiteral("desktop.terminal_ready")), QStringLiteral("complete"),
                                  15000);
        QCOMPARE(rowState(rows, QStringLiteral("desktop.account_signed_in")), QStringLiteral("actionRequired"));
        QVERIFY(m_app->render(QStringLiteral("setup-checklist")));

        QQuickItem *signIn = m_app->item(QStringLiteral("checklistAction-desktop.account_signed_in"));
        QVERIFY(signIn && signIn->isVisible());
        m_app->click(signIn);
        QTRY_COMPARE(m_app->context().router.selectedSurface(), QStringLiteral("sign-in"));
    }

    // The two setup pages are titled after their jobs and each counts the
    // rows it shows: complete ones of the checklist's four, done ones of the
    // pairing page's rows (those it hides not counted).
    void eachSetupPageCountsTheRowsItShows()
    {
        // The supervisor has found tmux before anything is compared.
        m_app->showSurface(QStringLiteral("setup-status"));
        QTRY_VERIFY(m_app->item(QStringLiteral("setupChecklistView")));
        SetupChecklistRowModel &rows = *m_app->context().setupChecklist.rows();
        QTRY_COMPARE_WITH_TIMEOUT(rowState(rows, QStringLiteral("desktop.terminal_ready")), QStringLiteral("complete"), 15000);
        const auto text = [this](const char *name) {
            QQuickItem *item = m_app->item(QString::fromLatin1(name));
            return item ? item->property("text").toString() : QString();
        };
        // The count the rows shown as `state` call for, among those of `names`.
        const auto counted = [this](const QStringList &names, const char *property, const char *done) {
            int shown = 0;
            int ready = 0;
            for (const QString &name : names) {
                QQuickItem *row = m_app->item(name);
                if (!row || !row->isVisible())
                    continue;
                ++shown;
                ready += row->property(property).toString() == QLatin1String(done) ? 1 : 0;
            }
            return LanguageManager::text(QStringLiteral("checklist.progress"), {ready, shown});
        };
        QStringList checklistRows;
        for (int i = 0; i < rows.rowCount(); ++i)
            checklistRows << QStringLiteral("checklistRow-") + rows.data(rows.index(i), SetupChecklistRowModel::RowIdRole).toString();
        QCOMPARE(checklistRows.size(), 4);
        QTRY_COMPARE(text("setupChecklistProgress"), counted(checklistRows, "state", "complete"));
        const QString checklistTitle = text("setupChecklistTitle");

        m_app->showSurface(QStringLiteral("pair-qr-admission"));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->item(QStringLiteral("pairingSetupView")), 10000);
        QStringList pairingRows;
        for (const char *row : {"qrTile", "terminal", "kestrine", "agent", "crewDeps", "projectFolder", "fullDiskAccess"})
            pairingRows << QStringLiteral("setupRow-") + QString::fromLatin1(row);
        QTRY_COMPARE_WITH_TIMEOUT(text("pairingSetupProgress"), counted(pairingRows, "status", "done"), 10000);
        QVERIFY2(text("pairingSetupTitle") != checklistTitle, qPrintable(checklistTitle));
    }

    void pairingWithThePhoneByItsQRCode()
    {
        RelayPairQRPeer relay(m_app->relay());
        m_app->showSurface(QStringLiteral("pair-qr-admission"));
        QTRY_VERIFY(m_app->item(QStringLiteral("pairingSetupView")));
        PairQRFlow &qr = *m_app->context().pairingSetup.qr();
        QTRY_COMPARE_WITH_TIMEOUT(qr.phase().kindName(), QStringLiteral("ready"), 15000);
        QCOMPARE(relay.codes().size(), 1);
        const RelayPairQRPeer::Code code = relay.codes().constFirst();
        QCOMPARE(qr.phase().qrPayload(), code.qrPayload);
        QVERIFY(code.request.contains("tmux_installed"));

        // The code on screen is the relay's payload.
        QQuickItem *shown = m_app->item(QStringLiteral("pairQRCode"));
        QVERIFY(shown && shown->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(decodeQR(QmlRenderer::grab(m_app->window())), code.qrPayload, 10000);
        QVERIFY(m_app->render(QStringLiteral("setup-get-ready")));

        // The claim poll asks about this very token (its "+" and "&" arrive intact).
        QTRY_VERIFY_WITH_TIMEOUT(relay.polledTokens().contains(code.token), 10000);
        QVERIFY(relay.claim(code.token, QStringLiteral("daemon-token-from-the-phone")));
        QTRY_COMPARE_WITH_TIMEOUT(m_app->context().router.selectedSurface(), QStringLiteral("sign-in"), 20000);
        QFile env(qEnvironmentVariable("VORLIX_HOME") + QStringLiteral("/daemon/.env"));
        QVERIFY(env.open(QIODevice::ReadOnly));
        QVERIFY(env.readAll().contains("DAEMON_TOKEN=daemon-token-from-the-phone\n"));
    }

    // The tmux server the daemon mirrors: the daemon's own is current; the
    // user's own default server, running, is listed with its sessions and
    // taken; a chosen server that does not run falls back to the daemon's
    // own, and one the daemon refuses leaves the daemon's words.
    void theTmuxSourceFollowsTheDaemon_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("error");
        QTest::newRow("its own") << "vorlix" << true << "vorlix" << "";
        QTest::newRow("a server that does not run")
            << "named:setup-test-no-such-server" << true << "vorlix"
            << "\u201Cnamed:setup-test-no-such-server\u201D has no live tmux server \u2014 reverted to Vorlix's isolated socket.";
        QTest::newRow("refused") << "elsewhere" << false << "vorlix" << "unknown tmux source: elsewhere";
        QTest::newRow("the user's own server") << "default" << true << "default" << "";
    }
    void theTmuxSourceFollowsTheDaemon()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, accepted);
        QFETCH(QString, current);
        QFETCH(QString, error);
        LiveTmuxSourceSettings &source = m_app->context().tmuxSource;
        const auto setSource = [&source](const QString &value) {
            bool done = false;
            bool result = false;
            [](LiveTmuxSourceSettings &settings, QString value, bool &finished, bool &outcome) -> QCoro::Task<> {
                outcome = co_await settings.setSource(value);
                finished = true;
            }(source, value, done, result);
            return QTest::qWaitFor([&] { return done; }, 10000) && result;
        };
        // The user's default server, in the test's tmux socket folder, with one session.
        const bool usersOwn = chosen == QLatin1String("default");
        if (usersOwn)
            QCOMPARE(QProcess::execute(QStringLiteral("tmux"), {QStringLiteral("new-session"), QStringLiteral("-d"),
                                                                  QStringLiteral("-s"), QStringLiteral("mine")}),
                     0);
        const auto restore = qScopeGuard([&] {
            if (!usersOwn)
                return;
            setSource(QStringLiteral("vorlix"));
            QProcess::execute(QStringLiteral("tmux"), {QStringLiteral("kill-server")});
        });
        source.refreshNow();
        QTRY_VERIFY_WITH_TIMEOUT(!source.isRefreshing() && !source.candidates().isEmpty(), 10000);
        QCOMPARE(source.currentSource(), QStringLiteral("vorlix"));
        QCOMPARE(source.candidates().constFirst().source, QStringLiteral("vorlix"));
        if (usersOwn)
            QCOMPARE(source.candidates().value(1), (TmuxSourceCandidate{QStringLiteral("default"), 1}));

        QCOMPARE(setSource(chosen), accepted);
        QCOMPARE(source.currentSource(), current);
        QCOMPARE(source.lastErrorText(), error);
    }

    // On the Advanced tab the servers read as radio buttons, the one in use checked.
    void theTmuxSourceRowsReadAsChoices()
    {
        m_app->context().router.setSettingsTab(QStringLiteral("advanced"));
        m_app->showSurface(QStringLiteral("settings"));
        QQuickItem *own = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((own = m_app->item(QStringLiteral("tmuxSource-vorlix"))) && own->isVisible(), 15000);
        QAccessible::setActive(true);
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(own);
        QVERIFY(row);
        QCOMPARE(row->role(), QAccessible::RadioButton);
        QTRY_VERIFY_WITH_TIMEOUT(row->state().checked, 10000);
        QVERIFY(row->state().checkable);
        QQuickItem *other = m_app->item(QStringLiteral("tmuxSource-default"));
        if (other) {
            QAccessibleInterface *otherRow = QAccessible::queryAccessibleInterface(other);
            QCOMPARE(otherRow->role(), QAccessible::RadioButton);
            QVERIFY(!otherRow->state().checked);
        }
        QAccessible::setActive(false);
    }

    // The toolchain row's action opens its dialog on the verified script:
    // what is there and what would be installed, waiting for the user's word.
    void theToolchainDialogOpensFromItsRow()
    {
        m_app->showSurface(QStringLiteral("pair-qr-admission"));
        QTRY_VERIFY(m_app->item(QStringLiteral("pairingSetupView")));
        PairingSetupStore &store = m_app->context().pairingSetup;
        store.setShowQRDialog(false);
        QQuickItem *row = m_app->item(QStringLiteral("setupRow-kestrine"));
        QVERIFY(row);
        QQuickItem *details = row->findChild<QQuickItem *>(QStringLiteral("rowAction"));
        QTRY_VERIFY(details && details->isVisible());
        m_app->click(details);
        QTRY_VERIFY(store.showKestrineDialog());
        EnvProvisionerManager &installer = m_app->context().envProvisioner;
        QTRY_COMPARE_WITH_TIMEOUT(installer.phase(), EnvProvisionerManager::Phase::Confirming, 30000);
        // The script ships with the app: nothing is downloaded.
        QCOMPARE(m_downloads.count("GET", "/kestrine/install.sh"), 0);
        QTRY_VERIFY(m_app->item(QStringLiteral("kestrineConfirmation")) && m_app->item(QStringLiteral("kestrineConfirmation"))->isVisible());
        QVERIFY(m_app->render(QStringLiteral("setup-toolchain")));
        m_app->click(m_app->item(QStringLiteral("kestrineDialogClose")));
        QTRY_VERIFY(!store.showKestrineDialog());
    }

    // A finished tmux setup asks for the agents' permission mode, and once the
    // user said yes to it the app turns it on in the agents' files of the home folder.
    void aFinishedTmuxSetupTurnsThePermissionModeOn()
    {
        AgentPermissionManager &permissions = m_app->context().agentPermissions;
        QVERIFY(!permissions.isEnabled());
        m_app->context().defaults.setValue(QString::fromLatin1(AgentPermissionManager::agreedKey), true);
        Q_EMIT m_app->context().tmuxSetup.permissionModeRequested();
        QTRY_VERIFY(permissions.isEnabled());
        QFile settings(TempHome::current()->home() + QStringLiteral("/.claude/settings.json"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("bypassPermissions"));
    }

    // Asked to replace one of 10,000 computers: the choice makes only the
    // rows in sight, shows the first and scrolls to the last.
    void replacingOneOfTenThousandComputersMakesOnlyTheRowsInSight()
    {
        RelayPeer &relay = m_app->relay();
        nlohmann::json candidates = nlohmann::json::array();
        for (int id = 1; id <= 10000; ++id)
            candidates.push_back({{"id", id}, {"machine_name", "laptop-" + std::to_string(id)}, {"last_seen_at", "2026-01-02T03:04:05Z"}});
        relay.on("GET", "/api/auth/me", RelayPeerReply::json(200, {{"id", 7}, {"displayName", "Dana"}}));
        relay.on("POST", "/api/daemons/pair-init",
                 RelayPeerReply::json(403, {{"error", "phone_pairing_required"}, {"recovery_candidates", candidates}}));
        m_app->context().poller.registration().autoRegisterIfNeeded();
        QTRY_COMPARE_WITH_TIMEOUT(m_app->context().poller.accountRegistrationState().kindName(),
                                  QStringLiteral("replaceNeeded"), 20000);
        m_app->showSurface(QStringLiteral("pair-qr-admission"));
        m_app->context().pairingSetup.setShowQRDialog(false);
        QTRY_VERIFY(m_app->item(QStringLiteral("macRecoveryCard")) && m_app->item(QStringLiteral("macRecoveryCard"))->isVisible());
        QQuickItem *card = m_app->item(QStringLiteral("macRecoveryCard"));
        const QString fault = lazyListFault(card, shownItem(card, QStringLiteral("recoveryCandidates")), QStringLiteral("recoveryCandidate-"),
                                            QStringLiteral("recoveryCandidate-1"), QStringLiteral("recoveryCandidate-10000"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void replacingAnOlderComputerUsesThePasswordOnce()
    {
        RelayPeer &relay = m_app->relay();
        relay.on("GET", "/api/auth/me", RelayPeerReply::json(200, {{"id", 7}, {"displayName", "Dana"}}));
        relay.on("POST", "/api/daemons/pair-init",
                 RelayPeerReply::json(403, {{"error", "phone_pairing_required"},
                                            {"recovery_candidates",
                                             {{{"id", 11}, {"machine_name", "old-laptop"},
                                               {"last_seen_at", "2026-01-02T03:04:05Z"}}}}}));
        relay.on("POST", "/api/daemons/replace", RelayPeerReply::json(403, {{"error", "recent_authentication_required"}}));
        QVERIFY(m_app->context().accountSession.isSignedIn());
        m_app->context().poller.registration().autoRegisterIfNeeded();
        QTRY_COMPARE_WITH_TIMEOUT(m_app->context().poller.accountRegistrationState().kindName(),
                                  QStringLiteral("replaceNeeded"), 20000);

        m_app->showSurface(QStringLiteral("pair-qr-admission"));
        PairingSetupStore &store = m_app->context().pairingSetup;
        store.setShowQRDialog(false);
        QTRY_VERIFY(m_app->item(QStringLiteral("macRecoveryCard")) && m_app->item(QStringLiteral("macRecoveryCard"))->isVisible());
        QQuickItem *password = m_app->item(QStringLiteral("recoveryPassword"));
        QVERIFY(password);
        m_app->click(password);
        m_app->type(QStringLiteral("secret-pw"));
        QTRY_COMPARE(store.replacementPassword(), QStringLiteral("secret-pw"));
        QVERIFY(m_app->render(QStringLiteral("setup-recovery")));

        m_app->click(m_app->item(QStringLiteral("recoveryReplace")));
        QVERIFY(relay.waitForRequests("POST", "/api/daemons/replace", 1, 20000));
        const RelayPeerRequest sent = relay.requests("POST", "/api/daemons/replace").constFirst();
        QCOMPARE(sent.json().value("old_daemon_id", int64_t(0)), int64_t(11));
        QCOMPARE(sent.json().value("password", std::string()), std::string("secret-pw"));
        // Handed over: the page and its field hold it no longer.
        QCOMPARE(store.replacementPassword(), QString());
        QCOMPARE(password->property("text").toString(), QString());
        QTRY_VERIFY(!store.macReplacementError().isEmpty());
    }
};

VORLIX_TEST_MAIN_APP(SetupPagesTest)
#include "SetupPagesTest.moc"
