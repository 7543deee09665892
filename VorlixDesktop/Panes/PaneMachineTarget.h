#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class MachineTarget;
class QNetworkAccessManager;
class RelayPaneSource;
class RelaySettings;

// The machine whose panes a viewer shows: this one (through its daemon), or
// another machine of the account through a relay pane source made for the
// relay of the moment. The account token goes to a relay over https, or over
// plain http to this computer only. Main thread.
class PaneMachineTarget {
public:
    // The stored account token (the relay's bearer), read at every request.
    using AccountToken = std::function<std::optional<QString>()>;
    using SourceReader = std::function<std::shared_ptr<RelayPaneSource>()>;

    // `relaySession` null: the thread's shared network session; `accountToken`
    // empty: the stored one.
    PaneMachineTarget(RelaySettings &relaySettings, QNetworkAccessManager *relaySession, AccountToken accountToken);

    bool isRemote() const { return m_box->source != nullptr; }
    const std::optional<int64_t> &remoteDaemonId() const { return m_remoteDaemonId; }
    const std::optional<QString> &remoteMachineName() const { return m_remoteMachineName; }
    // None for this machine.
    const std::shared_ptr<RelayPaneSource> &remoteSource() const { return m_box->source; }
    // The source of the moment at every call: the content sources and the
    // roster feed keep this, so switching machines never rebuilds them.
    SourceReader sourceReader() const;
    std::optional<QString> accountToken() const { return m_accountToken(); }

    // Switches machines; false, changing nothing, for the machine already
    // shown (another name for the same machine included).
    bool apply(const MachineTarget &target);

private:
    struct Box {
        std::shared_ptr<RelayPaneSource> source;
    };
    std::shared_ptr<RelayPaneSource> makeSource(int64_t daemonId, const QString &name) const;

    RelaySettings &m_relaySettings;
    QNetworkAccessManager *m_relaySession;
    AccountToken m_accountToken;
    std::shared_ptr<Box> m_box = std::make_shared<Box>();
    std::optional<int64_t> m_remoteDaemonId;
    std::optional<QString> m_remoteMachineName;
};
