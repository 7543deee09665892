// The relay sessions kept on the app's thread end while the app still
// stands. Each has an HTTP thread of its own; one that outlives the app can
// deliver an event after the app stops dispatching and crash the process as
// it quits. The app's end is watched in a child process of its own.

#include "support/TestMain.h"
#include "support/TestRegistry.h"

#include <RelayClientCore/RelayClient.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include <cstdio>

namespace {

// Makes both sessions, leaves a request open on each, and ends the app;
// exits 0 when both went while the app still stood.
[[maybe_unused]] const bool appEndProbe = TestRegistry::add("RelaySessionsAtAppEndProbe", [](int argc, char **argv) {
    QStringList ended;
    {
        QCoreApplication app(argc, argv);
        QTcpServer silent;  // accepts and never answers
        if (!silent.listen(QHostAddress::LocalHost))
            return 2;
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
        const std::pair<const char *, QNetworkAccessManager *> sessions[] = {
            {"shared", RelayClient::sharedSession()}, {"terminal", RelayClient::terminalSession()}};
        for (const auto &[name, session] : sessions) {
            QObject::connect(session, &QObject::destroyed, [&ended, name = QString::fromLatin1(name)] {
                ended << (QCoreApplication::instance() ? name : name + QStringLiteral(" (after the app)"));
            });
            session->get(QNetworkRequest(url));
        }
        QTest::qWait(100);  // both connect
    }
    ended.sort();
    std::fprintf(stderr, "ended: %s\n", qPrintable(ended.join(QStringLiteral(", "))));
    return ended == QStringList{QStringLiteral("shared"), QStringLiteral("terminal")} ? 0 : 1;
});

} // namespace

class RelaySessionLifetimeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sessionsEndBeforeTheApp()
    {
        QProcess probe;
        probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("RelaySessionsAtAppEndProbe")});
        QVERIFY(probe.waitForFinished(30000));
        const QByteArray said = probe.readAllStandardError();
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QVERIFY2(probe.exitCode() == 0, said.constData());
    }
};

VORLIX_TEST_MAIN_CORE(RelaySessionLifetimeTest)
#include "RelaySessionLifetimeTest.moc"
