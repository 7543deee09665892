#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <relay/RelayPairQRPeer.h>

#include <QDir>
#include <QFile>
#include <QTest>

using namespace std::chrono_literals;

// The setup pages of the built app on a desktop of its own, read and driven
// over the accessibility bus as a screen reader does, with the reference
// daemon running and the relay peer as the relay: "Get this computer ready",
// opened from the rail, shows what the supervisor found on this computer
// (tmux there, nobody signed in); pairing with the phone, asked for from the
// Inbox of an unpaired computer, shows a code from the relay, and the
// phone's claim leaves the daemon the token it was given.
class SetupWindowTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::unique_ptr<RelayPairQRPeer> pairing;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
        // The app's last requests on its way out reach the relay peer's routes: it ends before they go.
        ~Session() { rig.stopApp(); }
    };
    std::unique_ptr<Session> m_session;

    AccessibleReader &reader() { return *m_session->reader; }
    QString report()
    {
        return m_session->rig.report() + QStringLiteral("\n=== tree\n")
            + (m_session->reader ? reader().dump(m_session->window).right(6000) : QString());
    }
    // The row of the checklist named `title` shows `state` beside it.
    bool rowShows(const QString &title, const QString &state)
    {
        const auto rows = reader().findAll(m_session->window, [&](const AccessibleReader::Node &node) {
            return reader().name(node).startsWith(title) && reader().showsText(node, state);
        });
        return !rows.isEmpty();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_session = std::make_unique<Session>();
        Session &s = *m_session;
        QString why;
        if (!s.desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        s.rig.appEnvironment().insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        s.desktop.applyTo(s.rig.appEnvironment());
        s.pairing = std::make_unique<RelayPairQRPeer>(s.rig.relay());
        QVERIFY2(s.rig.startDaemon(), qPrintable(report()));
        QVERIFY2(s.rig.startApp(), qPrintable(report()));
        s.reader.emplace(s.desktop.accessibilityBus());
        const auto window = reader().mainWindow(s.rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(report()));
        s.window = *window;
    }

    void cleanupTestCase() { m_session.reset(); }

    void theChecklistShowsWhatTheSupervisorFound()
    {
        Session &s = *m_session;
        // The first launch shows the sign-in page first; the rail is used after it.
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("label"), QStringLiteral("Sign in to your account"), 30s),
                 qPrintable(report()));
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Get this computer ready"), 20s), qPrintable(report()));
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("label"), QStringLiteral("Prepare terminal tools"), 20s),
                 qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return rowShows(QStringLiteral("Prepare terminal tools"), QStringLiteral("Complete")); },
                                       30s),
                 qPrintable(report()));
        QVERIFY2(rowShows(QStringLiteral("Sign in"), QStringLiteral("Action required")), qPrintable(report()));
        QVERIFY2(reader().showsText(s.window, QStringLiteral("1 of 4 ready")), qPrintable(report()));
    }

    void pairingWithThePhoneCompletes()
    {
        Session &s = *m_session;
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Inbox"), 20s), qPrintable(report()));
        const auto pair = reader().waitFor(s.window, QStringLiteral("push button"), QStringLiteral("Pair"), 20s);
        QVERIFY2(pair, qPrintable(report()));
        QVERIFY(reader().press(*pair));

        QVERIFY2(reader().waitFor(s.window, QStringLiteral("label"), QStringLiteral("Pair your phone"), 20s),
                 qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return !s.pairing->codes().isEmpty(); }, 20s), qPrintable(report()));
        const QString token = s.pairing->codes().constFirst().token;
        QVERIFY2(RealAppRig::waitUntil([&] { return s.pairing->polledTokens().contains(token); }, 20s),
                 qPrintable(report()));
        QVERIFY(s.pairing->claim(token, QStringLiteral("e2e-token-from-the-phone")));

        const QString env = s.rig.vorlixHome() + QStringLiteral("/daemon/.env");
        QVERIFY2(RealAppRig::waitUntil([&] {
                     QFile file(env);
                     return file.open(QIODevice::ReadOnly) && file.readAll().contains("DAEMON_TOKEN=e2e-token-from-the-phone\n");
                 }, 30s),
                 qPrintable(report()));
        // The dialog closes and the sign-in page follows.
        QVERIFY2(RealAppRig::waitUntil([&] { return !reader().find(s.window, QStringLiteral("label"), QStringLiteral("Pair your phone")); },
                                       20s),
                 qPrintable(report()));
    }
};

VORLIX_TEST_MAIN_CORE(SetupWindowTest)
#include "SetupWindowTest.moc"
