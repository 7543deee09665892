/*
 * Checks how an isolated context is derived from an environment, the app's home and the account's
 * real home, and what follows from it: folders, launch label, preferences store and environment
 * plan. Tests of context() pass it a built environment with m_real as the real home; those that go
 * through current() or defaults() change the process's own variables instead. init() resets the
 * forced context, the isolation flag and VORLIX_HOME before each test, so a test that touches
 * another variable has to undo it itself.
 */
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>

#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <unistd.h>

using DesktopIsolation::Context;

namespace {

// A null argument leaves its variable out, while an empty one sets it to the empty string;
// isolatedHome() relies on the difference to test a VORLIX_HOME that is present but empty.
QProcessEnvironment isolatedEnv(const QString &vorlixHome = {}, const QString &mossy = {})
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("VORLIX_DESKTOP_ISOLATED"), QStringLiteral("1"));
    if (!vorlixHome.isNull())
        env.insert(QStringLiteral("VORLIX_HOME"), vorlixHome);
    if (!mossy.isNull())
        env.insert(QStringLiteral("MOSSY_LANTERN_HOME"), mossy);
    return env;
}

// The 23 characters cut off are "com.vorlix.daemon.test.", which leaves the 12 hex digits that the
// folder names in /tmp are expected to end with.
QString suffixOf(const QString &vorlixHome, const QString &realHome)
{
    return DesktopIsolation::scopedLaunchLabel(vorlixHome, realHome).mid(23);
}

} // namespace

class DesktopIsolationContextTest : public QObject {
    Q_OBJECT

    QString m_real;  // a stand-in for the account's real home

private slots:
    // The folder has to exist, since symlinkToRealHomeIsNotSealed() needs a link that can be
    // resolved to it.
    void initTestCase()
    {
        m_real = TempHome::current()->path(QStringLiteral("real"));
        QDir().mkpath(m_real);
    }

    // A context forced by one test would otherwise outrank the environment in the next, as
    // forcedContextWins() shows.
    void init()
    {
        DesktopIsolation::clearContextForTesting();
        TempHome::current()->unsetEnv("VORLIX_DESKTOP_ISOLATED");
        TempHome::current()->setEnv("VORLIX_HOME", TempHome::current()->vorlixHome());
    }

    void lexicallyNormalized_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("dots") << QStringLiteral("/a/./b/../c") << QStringLiteral("/a/c");
        QTest::newRow("root parent") << QStringLiteral("/..") << QStringLiteral("/");
        // The base is normalised too: "/work/./dir/" becomes "/work/dir", which is the whole
        // answer for an empty path.
        QTest::newRow("empty") << QString() << QStringLiteral("/work/dir");
        QTest::newRow("relative") << QStringLiteral("dev/home") << QStringLiteral("/work/dir/dev/home");
        // Unlike VorlixIdentity::standardizedPath(), this function expands no "~"; it stays an
        // ordinary folder name below the base.
        QTest::newRow("tilde is a name") << QStringLiteral("~/x") << QStringLiteral("/work/dir/~/x");
        QTest::newRow("slashes") << QStringLiteral("//a//b/") << QStringLiteral("/a/b");
    }
    void lexicallyNormalized()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(DesktopIsolation::lexicallyNormalized(in, QStringLiteral("/work/./dir/")), out);
    }

    // Pins the label to a known value. Other tests compute their expected labels with
    // scopedLaunchLabel() itself, so a changed derivation would alter both sides there and go
    // unnoticed.
    void scopedLaunchLabelVector()
    {
        QCOMPARE(DesktopIsolation::scopedLaunchLabel(QStringLiteral("/Users/dev/.vorlix-dev"), QStringLiteral("/Users/dev")),
                 QStringLiteral("com.vorlix.daemon.test.77929e07bbab"));
        // Normalised first: the same homes written differently give the same label.
        QCOMPARE(DesktopIsolation::scopedLaunchLabel(QStringLiteral("/Users/dev/x/../.vorlix-dev/"), QStringLiteral("/Users//dev")),
                 QStringLiteral("com.vorlix.daemon.test.77929e07bbab"));
    }

    void productionFlags_data()
    {
        QTest::addColumn<QVariant>("flag");
        // An invalid QVariant stands for a variable that is not set at all.
        QTest::newRow("absent") << QVariant();
        QTest::newRow("0") << QVariant(QStringLiteral("0"));
        QTest::newRow("true") << QVariant(QStringLiteral("true"));
        // The flag is not trimmed: "1" followed by a space still means production.
        QTest::newRow("1 space") << QVariant(QStringLiteral("1 "));
    }
    void productionFlags()
    {
        QFETCH(QVariant, flag);
        QProcessEnvironment env;
        // Set in both places because context() is handed the built environment, while current()
        // and defaults() go by the process's own.
        if (flag.isValid()) {
            env.insert(QStringLiteral("VORLIX_DESKTOP_ISOLATED"), flag.toString());
            TempHome::current()->setEnv("VORLIX_DESKTOP_ISOLATED", flag.toString());
        }
        QVERIFY(!DesktopIsolation::context(env, m_real, m_real));
        QVERIFY(!DesktopIsolation::current());
        QVERIFY(!DesktopIsolation::isIsolated());
        QCOMPARE(DesktopIsolation::defaults().filePath(), DesktopIsolation::productionDefaultsPath());
    }

    // With neither home variable set, the home falls back to .vorlix in the real home, which is
    // the production one. Such an instance gets no label, and its state goes to a folder in /tmp
    // named after the user id and the suffix, outside the production home.
    void quarantinedWhenHomeIsProduction()
    {
        const auto c = DesktopIsolation::context(isolatedEnv(), m_real, m_real);
        QVERIFY(c);
        const QString suffix = suffixOf(m_real + QStringLiteral("/.vorlix"), m_real);
        QCOMPARE(c->vorlixHome, m_real + QStringLiteral("/.vorlix"));
        QCOMPARE(c->stateDirectory,
                 QStringLiteral("/tmp/vorlix-desktop-quarantine-%1-%2").arg(::getuid()).arg(suffix));
        QCOMPARE(c->tmuxSocketDirectory, QStringLiteral("/tmp/vorlix-iso-%1-%2").arg(::getuid()).arg(suffix));
        QCOMPARE(c->accountHome, c->stateDirectory + QStringLiteral("/account-home"));
        QVERIFY(!c->launchLabel);
        // App home and real home are the same folder here, so there is no redirected home to seal.
        QVERIFY(!c->sealed);
    }

    void isolatedHome_data()
    {
        QTest::addColumn<QString>("vorlixHome");
        QTest::addColumn<QString>("mossy");
        QTest::addColumn<bool>("quarantined");
        // Quarantine goes by whole path components: "/.vorlix-dev" begins with the same text as
        // "/.vorlix" and is still a separate home, while a folder below "/.vorlix" counts as
        // production.
        QTest::newRow("dev home beside production") << QStringLiteral("{real}/.vorlix-dev") << QString() << false;
        QTest::newRow("inside production") << QStringLiteral("{real}/.vorlix/sub") << QString() << true;
        QTest::newRow("production with slash") << QStringLiteral("{real}/.vorlix/") << QString() << true;
        QTest::newRow("mossy when vorlix empty") << QString() << QStringLiteral("{real}/.mossy") << false;
    }
    void isolatedHome()
    {
        QFETCH(QString, vorlixHome);
        QFETCH(QString, mossy);
        QFETCH(bool, quarantined);
        vorlixHome.replace(QStringLiteral("{real}"), m_real);
        mossy.replace(QStringLiteral("{real}"), m_real);
        // A null vorlixHome is passed on as empty but present, so the mossy row shows that an
        // empty VORLIX_HOME gives way to MOSSY_LANTERN_HOME.
        const auto c = DesktopIsolation::context(isolatedEnv(vorlixHome.isNull() ? QStringLiteral("") : vorlixHome, mossy),
                                                 m_real, m_real);
        QVERIFY(c);
        const QString expectedHome = DesktopIsolation::lexicallyNormalized(vorlixHome.isEmpty() ? mossy : vorlixHome);
        QCOMPARE(c->vorlixHome, expectedHome);
        QCOMPARE(c->launchLabel.has_value(), !quarantined);
        if (!quarantined) {
            QCOMPARE(c->stateDirectory, expectedHome + QStringLiteral("/desktop-isolated"));
            // The label is derived with the context's own account home, here the account-home
            // folder below the state folder, and not with m_real.
            QCOMPARE(*c->launchLabel, DesktopIsolation::scopedLaunchLabel(expectedHome, c->accountHome));
        } else {
            QVERIFY(c->stateDirectory.startsWith(QStringLiteral("/tmp/vorlix-desktop-quarantine-")));
        }
        QCOMPARE(c->accountHome, c->stateDirectory + QStringLiteral("/account-home"));
    }

    // A "~" that no shell has expanded is a relative name, so the home lands below the current
    // folder and not in the user's home.
    void relativeHomeIsMadeAbsolute()
    {
        const auto c = DesktopIsolation::context(isolatedEnv(QStringLiteral("~/dev/home")), m_real, m_real);
        QVERIFY(c);
        QCOMPARE(c->vorlixHome, QDir::currentPath() + QStringLiteral("/~/dev/home"));
    }

    // An app home other than the real one makes the context sealed. The account home is then that
    // app home itself, not a folder below the state directory.
    void redirectedHomeIsSealed()
    {
        const QString appHome = TempHome::current()->path(QStringLiteral("iso-account"));
        QDir().mkpath(appHome);
        const QString vorlixHome = appHome + QStringLiteral("/.vorlix");
        const auto c = DesktopIsolation::context(isolatedEnv(vorlixHome), appHome, m_real);
        QVERIFY(c);
        QVERIFY(c->sealed);
        QCOMPARE(c->accountHome, appHome);
        QCOMPARE(c->stateDirectory, vorlixHome + QStringLiteral("/desktop-isolated"));
        // The label is keyed on the account home, the folders on the real home.
        QCOMPARE(*c->launchLabel, DesktopIsolation::scopedLaunchLabel(vorlixHome, appHome));
        QVERIFY(c->tmuxSocketDirectory.endsWith(suffixOf(vorlixHome, m_real)));
    }

    // Link and target are two texts for one folder. Compared without resolving the link, the real
    // home would pass for an isolated one and the context would be sealed onto it.
    void symlinkToRealHomeIsNotSealed()
    {
        const QString link = TempHome::current()->path(QStringLiteral("link-to-real"));
        QVERIFY(QFile::link(m_real, link));
        const auto c = DesktopIsolation::context(isolatedEnv(m_real + QStringLiteral("/.dev")), link, m_real);
        QVERIFY(c);
        QVERIFY(!c->sealed);
        QCOMPARE(c->accountHome, c->stateDirectory + QStringLiteral("/account-home"));
    }

    void launcherChosenStateFolder()
    {
        QProcessEnvironment env = isolatedEnv(m_real + QStringLiteral("/.dev"));
        env.insert(QStringLiteral("VORLIX_DESKTOP_STATE_DIR"), QStringLiteral("/run/root/./state/"));
        const auto c = DesktopIsolation::context(env, m_real, m_real);
        QVERIFY(c);
        QCOMPARE(c->stateDirectory, QStringLiteral("/run/root/state"));
        QCOMPARE(c->accountHome, QStringLiteral("/run/root/state/account-home"));
        // The suite path has no extension; the file opened for it is "preferences.ini", as
        // isolatedDefaultsOpenTheForcedSuite() checks.
        QCOMPARE(c->defaultsSuitePath(), QStringLiteral("/run/root/state/preferences"));
        // The label and socket folder still follow the homes.
        QCOMPARE(*c->launchLabel, DesktopIsolation::scopedLaunchLabel(m_real + QStringLiteral("/.dev"), c->accountHome));
        QVERIFY(c->tmuxSocketDirectory.endsWith(suffixOf(m_real + QStringLiteral("/.dev"), m_real)));

        auto *t = TempHome::current();
        t->setEnv("VORLIX_DESKTOP_ISOLATED", QStringLiteral("1"));
        t->setEnv("VORLIX_DESKTOP_STATE_DIR", t->path(QStringLiteral("chosen-state")));
        QCOMPARE(DesktopIsolation::current()->stateDirectory, t->path(QStringLiteral("chosen-state")));
        // This is also the clean-up: init() does not reset this variable, and left set it would
        // move the state folder in later tests.
        t->unsetEnv("VORLIX_DESKTOP_STATE_DIR");
        QCOMPARE(DesktopIsolation::current()->stateDirectory, t->vorlixHome() + QStringLiteral("/desktop-isolated"));
    }

    // The context is derived anew at each current() call, so a changed home or flag shows at once
    // without any reset in between.
    void currentFollowsLiveEnvironment()
    {
        auto *t = TempHome::current();
        t->setEnv("VORLIX_DESKTOP_ISOLATED", QStringLiteral("1"));
        const QString first = t->path(QStringLiteral("iso-one"));
        t->setEnv("VORLIX_HOME", first);
        auto c = DesktopIsolation::current();
        QVERIFY(c);
        QCOMPARE(c->vorlixHome, first);
        QCOMPARE(c->accountHome, t->home());  // HOME is redirected in tests
        QVERIFY(c->sealed);

        const QString second = t->path(QStringLiteral("iso-two"));
        t->setEnv("VORLIX_HOME", second);
        QCOMPARE(DesktopIsolation::current()->vorlixHome, second);

        t->setEnv("VORLIX_DESKTOP_ISOLATED", QStringLiteral("0"));
        QVERIFY(!DesktopIsolation::current());
    }

    void forcedContextWins()
    {
        Context forced;
        forced.vorlixHome = QStringLiteral("/forced");
        forced.stateDirectory = TempHome::current()->path(QStringLiteral("forced-state"));
        DesktopIsolation::setContextForTesting(forced);
        QCOMPARE(DesktopIsolation::current(), std::optional<Context>(forced));
        TempHome::current()->setEnv("VORLIX_DESKTOP_ISOLATED", QStringLiteral("1"));
        // Forcing nullopt differs from clearing: it pins production even though the flag is "1",
        // whereas clearContextForTesting() hands the choice back to the environment.
        DesktopIsolation::setContextForTesting(std::nullopt);
        QVERIFY(!DesktopIsolation::current());  // forced production
    }

    void isolatedDefaultsOpenTheForcedSuite()
    {
        auto *t = TempHome::current();
        t->setEnv("VORLIX_DESKTOP_ISOLATED", QStringLiteral("1"));
        t->setEnv("VORLIX_HOME", t->path(QStringLiteral("iso-defaults")));
        UserDefaults &first = DesktopIsolation::defaults();
        const auto c = DesktopIsolation::current();
        QCOMPARE(first.filePath(), c->stateDirectory + QStringLiteral("/preferences.ini"));
        QVERIFY(QFileInfo(c->stateDirectory).isDir());
        // The mask keeps Qt's user, group and other digits and drops its separate owner bits
        // (0x7000), so 0x0700 means that group and others have no access.
        QCOMPARE(QFile::permissions(c->stateDirectory) & 0x0777, QFileDevice::Permissions(0x0700));
        QVERIFY(first.setValue(QStringLiteral("appLanguage"), QStringLiteral("de")));
        // An unchanged context has to give the same store, so that callers share one lock and one
        // notifier for the file.
        QCOMPARE(&DesktopIsolation::defaults(), &first);

        Context forced = *c;
        forced.stateDirectory = t->path(QStringLiteral("forced-defaults"));
        DesktopIsolation::setContextForTesting(forced);
        // The store follows the state folder in force at the call, so the new context opens
        // another file, where the language set above is absent.
        UserDefaults &second = DesktopIsolation::defaults();
        QCOMPARE(second.filePath(), forced.stateDirectory + QStringLiteral("/preferences.ini"));
        QVERIFY(!second.contains(QStringLiteral("appLanguage")));
        // The production store is never touched by an isolated instance.
        QVERIFY(!QFile::exists(DesktopIsolation::productionDefaultsPath()));
    }

    void environmentPlan()
    {
        Context c;
        c.vorlixHome = QStringLiteral("/v");
        c.accountHome = QStringLiteral("/a");
        c.stateDirectory = QStringLiteral("/s");
        c.tmuxSocketDirectory = QStringLiteral("/t");
        auto plan = DesktopIsolation::environmentPlan(c);
        // The count is pinned, so a variable added to the plan for an unlabelled context has to be
        // added here too. The unset list below is compared in order.
        QCOMPARE(plan.set.keys().size(), 3);
        QCOMPARE(plan.set.value(QStringLiteral("VORLIX_CLI_LINK_DIRS")), QStringLiteral("/s/cli-links"));
        QCOMPARE(plan.unset, (QStringList{"TMUX", "TMUX_PANE", "DAEMON_TOKEN", "RELAY_URL", "BOARD_PUSH_API",
                                          "TASK_BOARD_API", "CONTROL_TOKEN"}));
        // With a label, the plan has to carry the home under both variable names and mark it as
        // intentional.
        c.launchLabel = QStringLiteral("com.vorlix.daemon.test.abcdef012345");
        plan = DesktopIsolation::environmentPlan(c);
        QCOMPARE(plan.set.value(QStringLiteral("VORLIX_HOME")), QStringLiteral("/v"));
        QCOMPARE(plan.set.value(QStringLiteral("MOSSY_LANTERN_HOME")), QStringLiteral("/v"));
        QCOMPARE(plan.set.value(QStringLiteral("VORLIX_HOME_INTENTIONAL")), QStringLiteral("1"));
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp,
// so its meta-object code has to be compiled in here.
VORLIX_TEST_MAIN_CORE(DesktopIsolationContextTest)
#include "DesktopIsolationContextTest.moc"
