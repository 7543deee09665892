/*
 * Decides which machine's panes are shown by swapping the relay source inside a shared box; an
 * empty box means this computer. Readers handed out earlier look into the same box and so follow
 * each switch.
 */
#include "PaneMachineTarget.h"

#include <Account/MachineTarget.h>
#include <Account/RelayEndpoint.h>
#include <Account/RelaySettings.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <TerminalViewerCore/RelayPaneSource.h>

namespace {

// The account token may travel over https, or over http to this computer only.
bool bearerMayGoTo(const QUrl &base)
{
    const QString scheme = base.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && RelayEndpoint::isLoopbackHost(base.host());
}

} // namespace

PaneMachineTarget::PaneMachineTarget(RelaySettings &relaySettings, QNetworkAccessManager *relaySession,
                                     AccountToken accountToken)
    : m_relaySettings(relaySettings), m_relaySession(relaySession),
      m_accountToken(accountToken ? std::move(accountToken) : AccountToken(&RelayAuthTokenStore::read))
{
}

PaneMachineTarget::SourceReader PaneMachineTarget::sourceReader() const
{
    // Captures the box and not this, so a reader stays valid even after the target object is gone.
    return [box = m_box] { return box->source; };
}

bool PaneMachineTarget::apply(const MachineTarget &target)
{
    // With machine 7 shown, applying 7 under a new name returns false and the old name stays;
    // applying the local machine finds an id set and goes on.
    if (target.isLocal() ? !m_remoteDaemonId : m_remoteDaemonId == target.remoteId())
        return false;
    m_remoteMachineName = target.isLocal() ? std::nullopt : std::optional<QString>(target.name());
    m_box->source = target.isLocal() ? nullptr : makeSource(*target.remoteId(), target.name());
    m_remoteDaemonId = target.remoteId();
    return true;
}

std::shared_ptr<RelayPaneSource> PaneMachineTarget::makeSource(int64_t daemonId, const QString &name) const
{
    // A custom relay that does not parse, or plain http to another host,
    // falls back to the built-in relay.
    const QUrl base = m_relaySettings.endpoint().baseURL();
    // The relay address is fixed when the source is made, while the token is read at each call,
    // and only if that address may receive it.
    RelayPaneSource::Bearer bearer = [token = m_accountToken, base]() -> std::optional<QString> {
        if (!bearerMayGoTo(base))
            return std::nullopt;
        return token();
    };
    return std::make_shared<RelayPaneSource>(base, ActiveRemoteTarget{daemonId, name}, std::move(bearer),
                                             m_relaySession);
}
