#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/LonePorts.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

// Local Servers in the built app, read over the accessibility bus: a server
// the test starts on 127.0.0.1, with its port in this computer's allowlist,
// shows on the page opened from the rail with its port and the listening
// process, as listening on this computer only.
class LocalServersWindowTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
    };
    std::unique_ptr<Session> m_session;
    LoneListener m_server;

    AccessibleReader &reader() { return *m_session->reader; }
    QString report()
    {
        return reportToFile(m_session->reader, m_session->window, QStringLiteral("local-servers-e2e-tree.txt"),
                            m_session->rig.report());
    }
    std::optional<AccessibleReader::Node> byIdentifier(const QString &id)
    {
        return reader().findByIdentifier(m_session->window, id);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_session = std::make_unique<Session>();
        QString why;
        if (!m_session->desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        Session &s = *m_session;
        s.rig.appEnvironment().insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        s.desktop.applyTo(s.rig.appEnvironment());

        // The server, and its port in the allowlist as the add bar writes it.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        QFile allowlist(s.rig.vorlixHome() + QStringLiteral("/port-allowlist.json"));
        QVERIFY(QDir().mkpath(s.rig.vorlixHome()));
        QVERIFY(allowlist.open(QIODevice::WriteOnly));
        allowlist.write(QStringLiteral(R"({"ports":[{"label":"","port":%1}]})").arg(m_server.port()).toUtf8());
        allowlist.close();

        QVERIFY2(s.rig.startDaemon(), qPrintable(report()));
        QVERIFY2(s.rig.pairDaemon(), qPrintable(report()));
        s.rig.markFirstLaunchDone();
        QVERIFY2(s.rig.startApp(), qPrintable(report()));
        s.reader.emplace(s.desktop.accessibilityBus());
        const auto window = reader().mainWindow(s.rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(s.rig.report()));
        s.window = *window;
    }

    void cleanupTestCase() { m_session.reset(); }

    void aLoopbackServerShowsWithItsPort()
    {
        Session &s = *m_session;
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Local Servers"), 20s), qPrintable(report()));
        const QString port = QString::number(m_server.port());
        const QString id = QStringLiteral("local-servers-row-0-") + port;
        QVERIFY2(RealAppRig::waitUntil([&] { return byIdentifier(id).has_value(); }, 30s), qPrintable(report()));
        // Named after the process that listens: this test's own.
        QCOMPARE(reader().name(*byIdentifier(id)), port + QStringLiteral(" \u00B7 e2e_tests"));
        QVERIFY2(reader().showsText(s.window, QStringLiteral("Listening on this computer only")), qPrintable(report()));
    }
};

VORLIX_TEST_MAIN_CORE(LocalServersWindowTest)
#include "LocalServersWindowTest.moc"
