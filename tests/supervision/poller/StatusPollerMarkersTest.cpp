/*
 * Checks what a StatusPoller publishes from marker files, stored defaults, crash reports,
 * provisioning failures and the agent root. init() gives each test an empty home, and the test
 * then writes files there before it builds or polls a rig. The daemon is never real: its state
 * comes either from a small shell script put in the tool's place, which a poll runs, or from a
 * snapshot handed straight to applyDaemonStatus(). Effects that arrive later are awaited with a
 * limit, while the absence of an effect is checked after a short fixed delay.
 */
#include "support/AccountToken.h"
#include "support/TestTime.h"
#include "support/SupervisorRig.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Account/RelayEndpoint.h>
#include <Account/RelaySettings.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Foundation/CrashReportManager.h>
#include <Foundation/CrashReportingPrivacy.h>
#include <Platform/InMemoryUrlOpener.h>
#include <RelayClientCore/FileRelayUserTokenStore.h>
#include <Supervision/DaemonStatusSnapshot.h>
#include <Supervision/StatusPoller.h>
#include <relay/RelayPeer.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;

// The update markers, the daemon's crash reports, the provisioning alert and
// the agent root, each against real files in a temporary home.
class StatusPollerMarkersTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row. The environment is set
    // here, before a test builds its rig, so the poller looks into the temporary home from the
    // start.
    void init();
    void markersReachThePublishedFields();
    void newFdaMarkerUndismisses();
    void fullDiskAccessGrantClearsTheMarker();
    void identityMigrationFlagsFromDefaults();
    void disappearanceCollectsCrashReports_data();
    void disappearanceCollectsCrashReports();
    void provisionAlertWhileTheDaemonIsDown();
    void provisionAlertButtons_data();
    void provisionAlertButtons();
    void agentRootFile_data();
    void agentRootFile();
    void projectFolderChoice();
    void agentBinaryChoice();
    void agentRootPublishedToTheAccount();

private:
    void writeTool(const QByteArray &body);
    void write(const QString &path, const QByteArray &bytes);
    static bool pollOnce(StatusPoller &poller);
    static DaemonStatusSnapshot snapshot(bool running);
    QString m_home;
};

void StatusPollerMarkersTest::init()
{
    m_home = TempHome::current()->path(QStringLiteral("vorlix-home"));
    TempHome::current()->setEnv("VORLIX_HOME", m_home);
    TempHome::current()->setEnv("VORLIX_DESKTOP_PROVISION_LOG_DIR",
                                TempHome::current()->path(QStringLiteral("provision-logs")));
    // Removes markers, lists and the scripted tool left by the previous test or row; only an empty
    // bin folder is put back.
    QDir(m_home).removeRecursively();
    QVERIFY(QDir().mkpath(m_home + QStringLiteral("/bin")));
    UserDefaults &defaults = DesktopIsolation::defaults();
    // Stored defaults would otherwise carry the migration flags from one test into the next.
    defaults.remove(QLatin1String(UpdateMarkers::identityMigrationNeededKey));
    defaults.remove(QLatin1String(UpdateMarkers::identityMigrationDismissedKey));
}

// Creates missing parent folders and replaces the old content entirely. A failed open leaves only
// this helper, so the calling test runs on with the failure recorded.
void StatusPollerMarkersTest::write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Installs a bash script as the tool. It is completed and made executable under another name
// first, so the real path never holds a half-written script, and a shell still reading the old one
// keeps its own file.
void StatusPollerMarkersTest::writeTool(const QByteArray &body)
{
    const QString path = m_home + QStringLiteral("/bin/vorlix");
    write(path + QStringLiteral(".new"), "#!/bin/bash\n" + body);
    QVERIFY(QFile::setPermissions(path + QStringLiteral(".new"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // QFile::rename() refuses to overwrite, so the old tool has to go first.
    QFile::remove(path);
    QVERIFY(QFile::rename(path + QStringLiteral(".new"), path));
}

// Returns the outcome instead of asserting, so that a QVERIFY in the caller ends the test itself
// on a timeout.
bool StatusPollerMarkersTest::pollOnce(StatusPoller &poller)
{
    bool done = false;
    poller.poll([&] { done = true; });
    return TestWait::until([&] { return done; }, TestTime::ms(20000));
}

// Builds a status without running any process. The pid is set only for a running daemon, which
// keeps the two fields consistent.
DaemonStatusSnapshot StatusPollerMarkersTest::snapshot(bool running)
{
    DaemonStatusSnapshot s;
    s.isRunning = running;
    if (running)
        s.pid = 4242;
    return s;
}

void StatusPollerMarkersTest::markersReachThePublishedFields()
{
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    // Connected before the first poll, so it records every change from the empty state on.
    QSignalSpy lostChanged(&poller, &StatusPoller::permissionLostOnUpdateChanged);
    QVERIFY(pollOnce(poller));  // no tool: the markers are read all the same
    QCOMPARE(poller.permissionLostOnUpdate(), QStringList());
    QVERIFY(!poller.hasFdaNeeded());

    write(m_home + QStringLiteral("/permission-lost-on-update.json"), R"({"lost":["screen-recording"]})");
    // The fractional time stamp is deliberate input for the comparison below: a reader that cut it
    // to a whole number would give 17 instead of 17.5, and 17.5 is exact in a double.
    write(m_home + QStringLiteral("/fda-needed.json"), R"({"paneId":"%7","path":"/home/u/Documents","ts":17.5})");
    QVERIFY(pollOnce(poller));
    QCOMPARE(poller.permissionLostOnUpdate(), QStringList{QStringLiteral("screen-recording")});
    QVERIFY(poller.hasFdaNeeded());
    QCOMPARE(poller.fdaNeeded()->paneId, QStringLiteral("%7"));
    QCOMPARE(poller.fdaNeeded()->path, QStringLiteral("/home/u/Documents"));
    QCOMPARE(poller.fdaNeeded()->ts, 17.5);

    // An unchanged poll notifies nothing.
    const qsizetype notified = lostChanged.count();
    QVERIFY(pollOnce(poller));
    QCOMPARE(lostChanged.count(), notified);

    // Deleting a file must empty its field at the next poll; the poller may not hold on to the
    // last value it read.
    QFile::remove(m_home + QStringLiteral("/permission-lost-on-update.json"));
    QFile::remove(m_home + QStringLiteral("/fda-needed.json"));
    QVERIFY(pollOnce(poller));
    QCOMPARE(poller.permissionLostOnUpdate(), QStringList());
    QCOMPARE(poller.fdaNeeded(), std::nullopt);
}

void StatusPollerMarkersTest::newFdaMarkerUndismisses()
{
    const QString marker = m_home + QStringLiteral("/fda-needed.json");
    write(marker, R"({"paneId":"%1","path":"/p","ts":1})");
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    QVERIFY(pollOnce(poller));
    poller.markers().dismissFdaNeeded();
    QVERIFY(poller.fdaNeededDismissed());
    // The whole record is remembered, not just the fact of a dismissal. That is what lets the next
    // polls tell the same marker from a new one.
    QCOMPARE(poller.markers().lastDismissedFdaMarker(), poller.fdaNeeded());

    // The same marker read again stays dismissed.
    QVERIFY(pollOnce(poller));
    QVERIFY(poller.fdaNeededDismissed());

    // A new record (another time stamp) is news again.
    write(marker, R"({"paneId":"%1","path":"/p","ts":2})");
    QVERIFY(pollOnce(poller));
    QVERIFY(!poller.fdaNeededDismissed());
    QCOMPARE(poller.fdaNeeded()->ts, 2.0);
}

void StatusPollerMarkersTest::fullDiskAccessGrantClearsTheMarker()
{
    write(m_home + QStringLiteral("/fda-needed.json"), R"({"paneId":"%1","path":"/p","ts":1})");
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    QVERIFY(pollOnce(poller));
    // Dismissed first, so that the grant has three things to clear: the marker, the dismissed flag
    // and the remembered record.
    poller.markers().dismissFdaNeeded();
    DaemonStatusSnapshot granted = snapshot(true);
    granted.daemonFullDiskAccessGranted = true;
    // No poll follows; the fields must be cleared by applying the status itself.
    poller.applyDaemonStatus(granted);
    QCOMPARE(poller.fdaNeeded(), std::nullopt);
    QVERIFY(!poller.fdaNeededDismissed());
    QCOMPARE(poller.markers().lastDismissedFdaMarker(), std::nullopt);
}

void StatusPollerMarkersTest::identityMigrationFlagsFromDefaults()
{
    UserDefaults &defaults = DesktopIsolation::defaults();
    {
        // This rig ends with the block. The flags are expected right after construction without a
        // poll, so the stored value set below needs a new poller to be seen.
        SupervisorRig rig;
        StatusPoller &poller = rig.poller;
        QVERIFY(!poller.daemonIdentityMigrationNeeded());
        QVERIFY(!poller.daemonIdentityMigrationDismissed());
    }
    defaults.setValue(QLatin1String(UpdateMarkers::identityMigrationNeededKey), true);
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    QVERIFY(poller.daemonIdentityMigrationNeeded());

    // The panel's dismissal is stored.
    poller.markers().setIdentityMigrationDismissed(true);
    QVERIFY(poller.daemonIdentityMigrationDismissed());
    QVERIFY(defaults.value(QLatin1String(UpdateMarkers::identityMigrationDismissedKey)).toBool());

    // A reported Accessibility grant clears both, in memory and stored.
    DaemonStatusSnapshot denied = snapshot(true);
    // The counterpart to the grant: a running daemon that reports the permission as denied must
    // leave the flag alone, so it is not the mere arrival of a status that clears it.
    denied.daemonAccessibilityGranted = false;
    poller.applyDaemonStatus(denied);
    QVERIFY(poller.daemonIdentityMigrationNeeded());
    DaemonStatusSnapshot granted = snapshot(true);
    granted.daemonAccessibilityGranted = true;
    poller.applyDaemonStatus(granted);
    QVERIFY(!poller.daemonIdentityMigrationNeeded());
    QVERIFY(!poller.daemonIdentityMigrationDismissed());
    QVERIFY(!defaults.value(QLatin1String(UpdateMarkers::identityMigrationNeededKey)).toBool());
    QVERIFY(!defaults.value(QLatin1String(UpdateMarkers::identityMigrationDismissedKey)).toBool());
}

// Only a disappearance nobody asked for, with sharing on, yields a report. The last row repeats
// the unexpected case with sharing off, so that the setting alone decides.
void StatusPollerMarkersTest::disappearanceCollectsCrashReports_data()
{
    // How the daemon went away: on its own, stopped from the panel, or
    // restarted on a newly applied custom relay.
    QTest::addColumn<QString>("stop");
    QTest::addColumn<bool>("sharing");
    QTest::addColumn<bool>("collected");
    QTest::newRow("unexpected") << QString() << true << true;
    QTest::newRow("requested stop") << QStringLiteral("panel") << true << false;
    QTest::newRow("custom relay applied") << QStringLiteral("relay") << true << false;
    QTest::newRow("sharing off") << QString() << false << false;
}

void StatusPollerMarkersTest::disappearanceCollectsCrashReports()
{
    QFETCH(QString, stop);
    QFETCH(bool, sharing);
    QFETCH(bool, collected);
    // Queue, time of the last check and old reports are cleared for every row; a record queued by
    // the first row would otherwise fail the rows that expect none.
    QDir(CrashReportManager::queueFolder()).removeRecursively();
    DesktopIsolation::defaults().remove(QLatin1String(CrashReportManager::lastDaemonCheckKey));
    QVERIFY(CrashReportingPrivacy::setEnabled(sharing));
    const QString reports = CrashReportManager::diagnosticReportsFolder();
    QDir(reports).removeRecursively();
    QVERIFY(QDir().mkpath(reports));
    // QFile::copy() does not overwrite, which is another reason the folder was emptied above.
    QVERIFY(QFile::copy(QStringLiteral(VORLIX_POLLER_FIXTURES "/vorlix-daemon.ips"),
                        reports + QStringLiteral("/vorlix-2026-01-02-030405.ips")));

    // The script says the daemon is down, so a poll that the code starts by itself agrees with the
    // snapshot applied below.
    writeTool("echo 'launchd loaded : no'\n");
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    // The daemon must have been seen running first, otherwise the later status would not be a
    // disappearance.
    poller.applyDaemonStatus(snapshot(true));
    // The stand-in tool accepts any command.
    if (stop == QLatin1String("panel"))
        poller.stopDaemon();
    else if (stop == QLatin1String("relay"))
        QVERIFY(poller.pairing().applyCustomRelay(QStringLiteral("https://relay.example.test")));
    // Expected for the panel stop and the relay change, not for the rows with an empty stop. For
    // "relay" this shows that applying a relay announces the restart.
    QCOMPARE(poller.statusCycle().expectingStop(), !stop.isEmpty());
    poller.applyDaemonStatus(snapshot(false));
    // The expectation is used up by one disappearance, so it cannot excuse the next one.
    QVERIFY(!poller.statusCycle().expectingStop());

    // Lists the folder anew on each call, as the wait below needs.
    const auto queued = [] {
        return QDir(CrashReportManager::queueFolder()).entryList({QStringLiteral("*.json")}, QDir::Files);
    };
    if (collected) {
        // The record is written some time after the status was applied, so it is waited for.
        QVERIFY(TestWait::until([&] { return !queued().isEmpty(); }, TestTime::ms(10000)));
        QFile record(CrashReportManager::queueFolder() + QLatin1Char('/') + queued().first());
        QVERIFY(record.open(QIODevice::ReadOnly));
        QVERIFY(record.readAll().contains("daemon-hard"));
    } else {
        // Nothing signals that a report was not queued, so the test gives a wrong one 300 ms to
        // appear.
        TestWait::run(300);
        QVERIFY(queued().isEmpty());
    }
    // Turns sharing back on, so that the row with sharing off does not decide what later tests
    // find.
    QVERIFY(CrashReportingPrivacy::setEnabled(true));
}

void StatusPollerMarkersTest::provisionAlertWhileTheDaemonIsDown()
{
    using DaemonProvision::Failure;
    writeTool("echo 'launchd loaded : no'\n");
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    QSignalSpy alertChanged(&poller.provisioning(), &DaemonProvisioning::alertChanged);
    poller.provisioning().recordFailure(Failure::replacementRolledBack);
    // QSignalSpy::wait() counts only signals that arrive while it waits, so this also requires the
    // alert to appear after recordFailure() has returned.
    QVERIFY(alertChanged.wait(10000));
    const ProvisionAlert &alert = poller.provisioning().alert();
    QVERIFY(alert.isShown());
    QCOMPARE(alert.failureName(), QStringLiteral("replacementRolledBack"));
    // The text opens with the reason for this failure and a blank line; what follows is not pinned
    // down.
    QVERIFY(alert.informativeText().startsWith(DaemonProvision::failureReason(Failure::replacementRolledBack)
                                               + QStringLiteral("\n\n")));
    QCOMPARE(alert.buttons().size(), 3);
    QVERIFY(poller.provisioning().isAlertMonitorActive());

    // Another failure while it is up shows no second alert.
    poller.provisioning().recordFailure(Failure::replacementFailed);
    TestWait::run(300);
    // Still the first failure, not replacementFailed: the alert on screen keeps its text.
    QCOMPARE(poller.provisioning().alert().failure(), Failure::replacementRolledBack);

    // The monitor's polls see the daemon come back: the alert goes, the polling stops.
    writeTool("echo 'launchd loaded : yes'; echo 'pid : 9'\n");
    QVERIFY(TestWait::until([&] { return !poller.provisioning().alert().isShown(); }, TestTime::ms(10000)));
    QVERIFY(!poller.provisioning().isAlertMonitorActive());
    QCOMPARE(poller.daemonProvisionFailure(), std::nullopt);
    QCOMPARE(poller.provisioning().alert(), ProvisionAlert::hidden());
}

// The number is the index handed to respondToAlert(): 1 opens one page, 2 opens none. Index 0 is
// not covered here.
void StatusPollerMarkersTest::provisionAlertButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("opened");
    QTest::newRow("download") << 1 << 1;
    QTest::newRow("OK") << 2 << 0;
}

void StatusPollerMarkersTest::provisionAlertButtons()
{
    QFETCH(int, button);
    QFETCH(int, opened);
    writeTool("echo 'launchd loaded : no'\n");
    // Records addresses instead of opening them. It is declared before the rig, which keeps a
    // pointer to it, so it is destroyed after the rig.
    InMemoryUrlOpener browser;
    SupervisorRig rig(StatusPoller::Startup::Manual, nullptr, &browser);
    StatusPoller &poller = rig.poller;
    QSignalSpy alertChanged(&poller.provisioning(), &DaemonProvisioning::alertChanged);
    poller.provisioning().recordFailure(DaemonProvision::Failure::embeddedMissing);
    QVERIFY(alertChanged.wait(10000));
    poller.provisioning().respondToAlert(button);
    // Any answer takes the alert down and ends its monitor at once, while the daemon is still
    // down.
    QVERIFY(!poller.provisioning().alert().isShown());
    QVERIFY(!poller.provisioning().isAlertMonitorActive());
    QCOMPARE(int(browser.opened().size()), opened);
    if (opened)
        QCOMPARE(browser.opened().first(), DaemonProvisioning::downloadPageUrl());
    // The failure itself stays on record for the panel.
    QVERIFY(poller.daemonProvisionFailure().has_value());

    // A daemon that runs again clears it; nothing is shown again.
    alertChanged.clear();
    poller.applyDaemonStatus(snapshot(true));
    QCOMPARE(poller.daemonProvisionFailure(), std::nullopt);
    QCOMPARE(alertChanged.count(), 0);
}

// White space is cut from both ends, so "  /srv/p  \r\n" becomes "/srv/p", and a file with nothing
// else counts as no root. The contents are wrapped in QByteArray because Qt Test stores a bare
// literal as a QString, which would not match the column.
void StatusPollerMarkersTest::agentRootFile_data()
{
    QTest::addColumn<QByteArray>("contents");  // "-": no file
    QTest::addColumn<QString>("root");
    QTest::newRow("missing") << QByteArray("-") << QString();
    QTest::newRow("path and newline") << QByteArray("/home/u/code\n") << QStringLiteral("/home/u/code");
    QTest::newRow("white space only") << QByteArray(" \n\t\n") << QString();
    QTest::newRow("padded") << QByteArray("  /srv/p  \r\n") << QStringLiteral("/srv/p");
}

void StatusPollerMarkersTest::agentRootFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, root);
    if (contents != "-")
        write(AgentSetup::agentRootFilePath(), contents);
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    // Reads the file directly; no poll is needed.
    poller.agents().refreshAgentRootPath();
    QCOMPARE(poller.agentRootPathText(), root);
    // The optional must be empty, not hold an empty string, both for a missing file and for a
    // blank one.
    QCOMPARE(poller.agentRootPath().has_value(), !root.isEmpty());
}

void StatusPollerMarkersTest::projectFolderChoice()
{
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    const QString folder = TempHome::current()->path(QStringLiteral("project"));
    QVERIFY(QDir().mkpath(folder));

    // Asked through the view: the request is published, the answer applied.
    AgentSetup &agents = poller.agents();
    QSignalSpy requested(&agents, &AgentSetup::fileChoiceChanged);
    agents.chooseProjectFolder();
    QCOMPARE(agents.fileChoice(), AgentSetup::FileChoice::ProjectFolder);
    QVERIFY(!agents.fileChoiceTitle().isEmpty());
    // An empty URL stands for Cancel: the request is closed and no file is written.
    agents.completeFileChoice(QUrl());  // cancelled
    QCOMPARE(agents.fileChoice(), AgentSetup::FileChoice::None);
    QVERIFY(!QFile::exists(AgentSetup::agentRootFilePath()));

    agents.chooseProjectFolder();
    agents.completeFileChoice(QUrl::fromLocalFile(folder));
    QCOMPARE(poller.agentRootPathText(), folder);
    QFile file(AgentSetup::agentRootFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The path is stored with a newline, the form that the reading side trims again.
    QCOMPARE(file.readAll(), folder.toUtf8() + '\n');
    // Two requests, each announced once when opened and once when closed: 2 x 2 = 4.
    QCOMPARE(requested.count(), 4);
}

void StatusPollerMarkersTest::agentBinaryChoice()
{
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    QStringList &errors = rig.errors;
    const QString plain = TempHome::current()->path(QStringLiteral("agent-not-executable"));
    const QString tool = TempHome::current()->path(QStringLiteral("agent-tool"));
    // Written without the execute bit, which is the only thing that makes this choice
    // unacceptable.
    write(plain, "x");
    write(tool, "#!/bin/sh\n");
    QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    write(AgentSetup::agentListPath(), R"({"agents":[{"id":"claude"}],"defaultAgent":"claude"})");

    // The view's answer to each request: the file picked.
    QString picked = plain;
    AgentSetup &agents = poller.agents();
    // Answers inside the signal, so each chooseCustomAgentPath() below is finished when it
    // returns. Completing the choice changes it again and re-enters this handler; the test for
    // AgentBinary stops the recursion. The lambda holds picked by reference, so assigning to it
    // changes the next answer.
    QObject::connect(&agents, &AgentSetup::fileChoiceChanged, &agents, [&] {
        if (agents.fileChoice() == AgentSetup::FileChoice::AgentBinary)
            agents.completeFileChoice(QUrl::fromLocalFile(picked));
    });
    agents.chooseCustomAgentPath();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first(),
             QStringLiteral("The chosen file is not executable. Choose the agent's command-line tool itself."));

    picked = tool;
    // Chosen twice on purpose: the second choice must update the custom entry rather than add
    // another, so the list ends with two agents, "claude" and "custom".
    agents.chooseCustomAgentPath();
    agents.chooseCustomAgentPath();
    QCOMPARE(errors.size(), 1);
    QFile list(AgentSetup::agentListPath());
    QVERIFY(list.open(QIODevice::ReadOnly));
    const nlohmann::json document = nlohmann::json::parse(list.readAll().toStdString());
    QVERIFY(document["defaultAgent"] == "claude");  // other keys are kept
    QCOMPARE(int(document["agents"].size()), 2);
    QVERIFY(document["agents"][1]["id"] == "custom");
    QCOMPARE(QString::fromStdString(document["agents"][1]["binary"].get<std::string>()), tool);

    // A file that is not an agent list is left alone, and the user told.
    write(AgentSetup::agentListPath(), "not json");
    // The tool picked is still a valid one, so the second error can only come from the unreadable
    // list.
    agents.chooseCustomAgentPath();
    QCOMPARE(errors.size(), 2);
    QFile kept(AgentSetup::agentListPath());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("not json"));
}

void StatusPollerMarkersTest::agentRootPublishedToTheAccount()
{
    RelayPeer relay;
    QVERIFY(relay.start());
    // The first PUT is answered with 500 and the second with 200, which drives the failure and the
    // retry below.
    relay.onSequence("PUT", "/api/account/prefs",
                     {RelayPeerReply::json(500, {{"error", "unavailable"}}), RelayPeerReply::json(200, {{"ok", true}})});
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    rig.context.relaySettings.setEndpoint(RelayEndpoint::custom(relay.baseUrl().toString()));
    write(AgentSetup::agentRootFilePath(), "/home/u/code\n");

    // Signed out: nothing is sent.
    FileRelayUserTokenStore().clear();
    poller.agents().refreshAgentRootPath();
    TestWait::run(200);
    QCOMPARE(relay.count("PUT", "/api/account/prefs"), 0);

    // An account token: header, claims with the user id, signature.
    const QString token = TestAccount::token();
    FileRelayUserTokenStore().save(token);
    QVERIFY(FileRelayUserTokenStore().read().has_value());
    // A refused publication is tried again at the next refresh.
    poller.agents().refreshAgentRootPath();
    QVERIFY(relay.waitForRequests("PUT", "/api/account/prefs", 1, TestTime::ms(10000)));
    // The request has reached the relay, but its reply may still be on the way. The pause lets the
    // 500 be handled before the test looks for a wrongly recorded publication.
    TestWait::run(200);
    QCOMPARE(poller.agents().lastPublishedAgentRoot(), std::nullopt);
    poller.agents().refreshAgentRootPath();
    QVERIFY(relay.waitForRequests("PUT", "/api/account/prefs", 2, TestTime::ms(10000)));
    // Waits for the client's side too: the relay counts a request before the poller has processed
    // the 200.
    QVERIFY(TestWait::until([&] { return poller.agents().lastPublishedAgentRoot().has_value(); }, TestTime::ms(10000)));
    const RelayPeerRequest put = relay.requests("PUT", "/api/account/prefs").last();
    // Compares the whole document, so an extra key fails as well, and the newline from the file
    // must be gone.
    QVERIFY(nlohmann::json::parse(put.body.toStdString()) == nlohmann::json({{"agentRoot", "/home/u/code"}}));
    QCOMPARE(put.header("Authorization"), QByteArray("Bearer ") + token.toUtf8());

    // Published once: the same root is not sent again.
    poller.agents().refreshAgentRootPath();
    TestWait::run(200);
    // Still the refused and the accepted request, and no third one.
    QCOMPARE(relay.count("PUT", "/api/account/prefs"), 2);
    // init() does not clear the token, so the test does it itself.
    FileRelayUserTokenStore().clear();
}

VORLIX_TEST_MAIN_CORE(StatusPollerMarkersTest)
#include "StatusPollerMarkersTest.moc"
