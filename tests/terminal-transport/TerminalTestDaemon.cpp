/*
 * Runs a daemon for the terminal tests and talks to it over its socket. A test calls start()
 * first, as the other helpers need a running daemon to connect to. Ordinary work such as spawning
 * a shell goes through a ControlPlaneClient, while test commands go through request(), which opens
 * a raw connection for one command. The helpers that read the record fetch it anew on each call
 * and pick one list out of it, so nothing is cached between calls. The injecting helpers boil the
 * daemon's reply down to a bool or a count.
 */
#include "TerminalTestDaemon.h"

#include "support/AsyncWait.h"
#include "support/RawControlClient.h"
#include "support/TestWait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTest>

#include <nlohmann/json.hpp>

bool TerminalTestDaemon::start(const QStringList &extraEnv)
{
    // A second call destroys the earlier fixture here, before the new one is started.
    m_fixture = std::make_unique<DaemonFixture>();
    return m_fixture->start(QStringList{QStringLiteral("VORLIX_DAEMON_TEST_HOOKS=1")} + extraEnv);
}

std::shared_ptr<ControlPlaneClient> TerminalTestDaemon::client() const
{
    return std::make_shared<ControlPlaneClient>(ControlPlaneClient::defaultSocketPath(), std::nullopt,
                                                ControlPlaneClient::kStandardRequestTimeout);
}

TerminalTestDaemon::AttachedInput TerminalTestDaemon::attachInput(const QString &paneId, bool diagnostics)
{
    TerminalAttachEnvironment env = TerminalAttachEnvironment::standard();
    env.readDaemonToken = [] { return std::optional<QString>(QStringLiteral("daemon-token")); };
    MacRealTerminalWebViewCoordinator::Config config;
    config.paneId = paneId;
    AttachedInput attached;
    attached.coordinator = std::make_unique<MacRealTerminalWebViewCoordinator>(config, std::move(env));
    TerminalInputPath::Options options;
    options.paneId = paneId;
    options.diagnostics = TerminalInputDiagnostics::underHome(QDir::homePath() + QStringLiteral("/.diag"), diagnostics);
    // The path is given a plain pointer to the coordinator, so AttachedInput declares `input`
    // after `coordinator`: members are destroyed in reverse, and the path goes first.
    attached.input = std::make_unique<TerminalInputPath>(attached.coordinator.get(), options);
    attached.coordinator->reconcile(true);
    // No web page is loaded in these tests, so the page's load is reported by hand.
    attached.coordinator->pageDidLoad();
    MacRealTerminalWebViewCoordinator *coordinator = attached.coordinator.get();
    // After 20 seconds `ready` is simply false and the pair is still returned, so the caller has
    // to check it.
    attached.ready = TestWait::until(
        [coordinator] { return coordinator->state().kind() == MacRealTermState::Kind::Ready; }, 20000);
    return attached;
}

QString TerminalTestDaemon::spawnShell()
{
    auto control = client();
    const QString paneId = AsyncWait::wait(control->spawnShell());
    // A blank capture means that the prompt is not up yet. The wait ends after 5 seconds at the
    // latest, and the id is returned either way.
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() && AsyncWait::wait(control->capture(paneId)).content.trimmed().isEmpty())
        TestWait::run(50);
    return paneId;
}

std::optional<nlohmann::json> TerminalTestDaemon::request(const QString &zav)
{
    return request(zav, nlohmann::json::object());
}

std::optional<nlohmann::json> TerminalTestDaemon::request(const QString &zav, const nlohmann::json &args)
{
    RawControlClient raw;
    if (!raw.connect(DaemonFixture::socketPath()))
        return std::nullopt;
    return raw.request(zav, args);
}

nlohmann::json TerminalTestDaemon::attachRequests()
{
    const auto reply = request(QStringLiteral("terminal-recorded"));
    // Without a reply the result is an empty array, the same as when nothing has attached.
    return reply ? (*reply)["data"]["attaches"] : nlohmann::json::array();
}

QStringList TerminalTestDaemon::detachRequests()
{
    QStringList out;
    const auto reply = request(QStringLiteral("terminal-recorded"));
    if (reply) {
        for (const auto &sessionId : (*reply)["data"]["detaches"])
            out << QString::fromStdString(sessionId.get<std::string>());
    }
    return out;
}

QList<QByteArray> TerminalTestDaemon::inputs(int opcode)
{
    QList<QByteArray> out;
    const auto reply = request(QStringLiteral("terminal-recorded"));
    if (!reply)
        return out;
    for (const auto &input : (*reply)["data"]["inputs"]) {
        // An entry without "op" counts as -1 and so matches no opcode from 0 up. Payloads travel
        // as base64 because JSON strings can't hold arbitrary bytes.
        if (input.value("op", -1) == opcode)
            out << QByteArray::fromBase64(QByteArray::fromStdString(input.value("data", std::string())));
    }
    return out;
}

bool TerminalTestDaemon::sendFrame(const QString &paneId, const QByteArray &frame, bool end)
{
    const auto reply = request(QStringLiteral("terminal-test-frame"),
                               {{"paneId", paneId.toStdString()}, {"data", frame.toBase64().toStdString()}, {"end", end}});
    return reply && reply->value("ok", false);
}

int TerminalTestDaemon::attachCount(const QString &paneId)
{
    // The probe is a single byte, sent as "Ew==", with no "end" so the streams go on. A failed
    // request gives -1, which keeps it apart from a pane with 0 attaches.
    const auto reply = request(QStringLiteral("terminal-test-frame"),
                               {{"paneId", paneId.toStdString()}, {"data", QByteArray("\x13").toBase64().toStdString()}});
    return reply && reply->value("ok", false) ? (*reply)["data"].value("attaches", -1) : -1;
}

bool TerminalTestDaemon::endStreams(const QString &paneId, bool silent)
{
    const auto reply = request(QStringLiteral("terminal-test-end"), {{"paneId", paneId.toStdString()}, {"silent", silent}});
    return reply && reply->value("ok", false);
}
