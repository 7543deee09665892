// The input method source of the app: one for the whole run, handed to every
// live terminal the app makes, and answering "no input method" at once where
// the session has no bus (CI, containers).
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <App/AppContext.h>
#include <LiveTerminal/MacRealTerminalSurfaceStore.h>
#include <Platform/SessionBus.h>

class AppInputMethodsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyLiveTerminalGetsTheAppsSource()
    {
        // As the app starts where the session has no bus.
        TempHome::current()->unsetEnv("DBUS_SESSION_BUS_ADDRESS");
        TempHome::current()->unsetEnv("IBUS_ADDRESS");
        QVERIFY(SessionBus::preventAutolaunch());

        AppContext context(AppContext::Options{StatusPoller::Startup::Manual});
        QVERIFY(!context.inputMethods.isInputMethod());
        QCOMPARE(context.inputMethods.sourceId(), QStringLiteral("?"));
        context.inputMethods.refresh();
        QVERIFY(!context.inputMethods.isInputMethod());

        MacRealTerminalSurfaceStore::Props props;
        props.paneId = QStringLiteral("%1");
        props.isActive = false;
        const auto surface = context.liveTerminalSurfaces.make(nullptr, nullptr, props);
        QCOMPARE(surface->view()->input()->inputMethods(), &context.inputMethods);
    }
};

VORLIX_TEST_MAIN_GUI(AppInputMethodsTest)
#include "AppInputMethodsTest.moc"
