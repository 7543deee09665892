#pragma once

#include "support/DaemonFixture.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <LiveTerminal/MacRealTerminalWebViewCoordinator.h>
#include <LiveTerminal/TerminalInputPath.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>

// The reference daemon for terminal tests: started in the test's home with
// its test hooks on (what clients sent is recorded; frames and ends can be
// injected), with helpers to open a shell pane and to read the record.
class TerminalTestDaemon {
public:
    bool start(const QStringList &extraEnv = {});
    DaemonFixture &fixture() { return *m_fixture; }

    std::shared_ptr<ControlPlaneClient> client() const;

    // A terminal view's input path attached to a pane through this daemon,
    // as the app makes it; `ready` once the attach is up. The caller tears
    // the coordinator down.
    struct AttachedInput {
        std::unique_ptr<MacRealTerminalWebViewCoordinator> coordinator;
        std::unique_ptr<TerminalInputPath> input;
        bool ready = false;
    };
    static AttachedInput attachInput(const QString &paneId, bool diagnostics);
    // A new shell pane, once its prompt is up.
    QString spawnShell();

    std::optional<nlohmann::json> request(const QString &zav);
    std::optional<nlohmann::json> request(const QString &zav, const nlohmann::json &args);
    // The "terminal-attach" arguments the daemon received, oldest first.
    nlohmann::json attachRequests();
    // The sessions the daemon was asked to detach, oldest first.
    QStringList detachRequests();
    // The payloads of the input frames with `opcode` the daemon received.
    QList<QByteArray> inputs(int opcode);
    // Sends `frame` to every attach of the pane; `end` ends the streams afterwards.
    bool sendFrame(const QString &paneId, const QByteArray &frame, bool end = false);
    // The daemon's attaches of the pane (each is sent a frame of an unassigned opcode, which clients ignore).
    int attachCount(const QString &paneId);
    // Ends every attach stream of the pane without a final frame; `silent`
    // drops the sessions without even ending their streams.
    bool endStreams(const QString &paneId, bool silent = false);

private:
    std::unique_ptr<DaemonFixture> m_fixture;
};
