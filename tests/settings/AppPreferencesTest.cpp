// The app's stores keep their settings in the preferences the composition
// root is given, never beside them in the process-wide ones.
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <App/AppContext.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>

#include <functional>

class AppPreferencesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storesWriteToTheGivenPreferences()
    {
        UserDefaults own(TempHome::current()->path(QStringLiteral("own-preferences.ini")));
        AppContext::Options options{StatusPoller::Startup::Manual};
        // The context gets a pointer to own, so own is declared first: locals are destroyed in
        // reverse order and own outlives context.
        options.defaults = &own;
        AppContext context(options);

        // Each row pairs a store's setter with the key it must write. The lambdas run in the loop
        // below, and copy-on-select is flipped rather than set, so the new value differs from the
        // current one.
        const struct {
            const char *store;
            QString key;
            std::function<void()> change;
        } cases[] = {
            {"relay endpoint", QString::fromLatin1(RelaySettings::customURLKey),
             [&] { QVERIFY(context.relaySettings.applyCustomEndpoint(QStringLiteral("https://relay.example.test"))); }},
            {"appearance", QString::fromLatin1(AppearanceSettings::copyOnSelectKey),
             [&] { context.appearance.setCopyOnSelect(!context.appearance.copyOnSelect()); }},
        };
        for (const auto &row : cases) {
            row.change();
            QVERIFY2(own.contains(row.key), row.store);
            // The check above would also pass for a store that wrote to both places; this one
            // catches the stray copy in the process-wide preferences.
            QVERIFY2(!DesktopIsolation::defaults().contains(row.key), row.store);
        }
    }
};

VORLIX_TEST_MAIN_GUI(AppPreferencesTest)
#include "AppPreferencesTest.moc"
