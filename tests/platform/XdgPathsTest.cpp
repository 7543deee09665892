/*
 * Checks the folders XdgPaths derives from the environment, and where it turns when a variable is
 * missing or unusable. The last test takes privateRuntimeFolder() through its choices in turn:
 * runtime folder, cache, per-user temp folder, then an empty string. Its steps build on each
 * other, as the later ones need XDG_RUNTIME_DIR to stay unset.
 */
#include "support/TestMain.h"

#include <Platform/XdgPaths.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

class XdgPathsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void followsEnvironment();
    void fallsBackUnderHome();
    void privateRuntimeFolder();
};

void XdgPathsTest::followsEnvironment()
{
    TempHome *home = TempHome::current();
    QCOMPARE(XdgPaths::homeDirectory(), home->home());
    QCOMPARE(XdgPaths::logsFolder(QStringLiteral("VorlixDesktop")),
             home->path(QStringLiteral("xdg/state/VorlixDesktop")));
    QCOMPARE(XdgPaths::applicationSupportFolder(QStringLiteral("Vorlix")),
             home->path(QStringLiteral("xdg/data/Vorlix")));
    QCOMPARE(XdgPaths::configHome(), home->path(QStringLiteral("xdg/config")));
}

void XdgPathsTest::fallsBackUnderHome()
{
    TempHome scoped;
    scoped.unsetEnv("XDG_STATE_HOME");
    // A relative path counts as unset, so the default under the home folder is expected.
    scoped.setEnv("XDG_DATA_HOME", QStringLiteral("relative/ignored"));
    QCOMPARE(XdgPaths::stateHome(), scoped.home() + QStringLiteral("/.local/state"));
    QCOMPARE(XdgPaths::dataHome(), scoped.home() + QStringLiteral("/.local/share"));
}

void XdgPathsTest::privateRuntimeFolder()
{
    // Qt reports both the Owner and the User bits for a file the current user owns, so an exact
    // comparison needs both sets.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    TempHome scoped;
    const QString runtime = scoped.path(QStringLiteral("xdg/runtime"));
    QCOMPARE(XdgPaths::privateRuntimeFolder(QStringLiteral("app")), runtime + QStringLiteral("/app"));
    QCOMPARE(QFile::permissions(runtime + QStringLiteral("/app")), ownerOnly);

    // Without a runtime folder: under the cache, made private, a wider one narrowed.
    scoped.unsetEnv("XDG_RUNTIME_DIR");
    const QString cached = scoped.path(QStringLiteral("xdg/cache/app/run"));
    QVERIFY(QDir().mkpath(cached));
    QVERIFY(QFile::setPermissions(cached, ownerOnly | QFileDevice::ReadOther | QFileDevice::ExeOther));
    QCOMPARE(XdgPaths::privateRuntimeFolder(QStringLiteral("app")), cached);
    QCOMPARE(QFile::permissions(cached), ownerOnly);

    // A path too long for a socket address: the temp folder's per-user one.
    const qsizetype room = 108 - QFile::encodeName(cached).size();
    // With room added, the cache path for "app" is exactly 108 bytes. The name used here is
    // longer: with pid 1234 it has 20 characters, 17 more than "app", which gives 125.
    const QString shared = QDir::tempPath() + QStringLiteral("/vorlix-xdg-test-") + QString::number(::getpid());
    const QString perUser = shared + QLatin1Char('-') + QString::number(::getuid());
    const QString name = QFileInfo(shared).fileName();
    QCOMPARE(XdgPaths::privateRuntimeFolder(name, room), perUser);
    QCOMPARE(QFile::permissions(perUser), ownerOnly);
    // Clears the path, so that the link below can be created there.
    QVERIFY(QDir(perUser).removeRecursively());

    // Something planted in its place is not used.
    QVERIFY(QFile::link(scoped.root(), perUser));
    QCOMPARE(XdgPaths::privateRuntimeFolder(name, room), QString());
    // Removes the link itself, not the folder it leads to.
    QVERIFY(QFile::remove(perUser));
}

VORLIX_TEST_MAIN_CORE(XdgPathsTest)
#include "XdgPathsTest.moc"
