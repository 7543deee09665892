#include "support/TestMain.h"

#include <Platform/XdgPaths.h>

class XdgPathsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void followsEnvironment();
    void fallsBackUnderHome();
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
    scoped.setEnv("XDG_DATA_HOME", QStringLiteral("relative/ignored"));
    QCOMPARE(XdgPaths::stateHome(), scoped.home() + QStringLiteral("/.local/state"));
    QCOMPARE(XdgPaths::dataHome(), scoped.home() + QStringLiteral("/.local/share"));
}

VORLIX_TEST_MAIN_CORE(XdgPathsTest)
#include "XdgPathsTest.moc"
