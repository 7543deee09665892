#pragma once

#include <RelayClientCore/RelayDaemon.h>

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class MachineName;

// How this computer is recognised among the account's Macs: the first Mac,
// in the relay's order, whose name matches one of this computer's names,
// compared without case, accents, surrounding blanks or a trailing ".local".
// The account's list of computers and the Local Servers page both go by it.
class LocalMachineIdentity {
public:
    struct Resolution {
        std::optional<int64_t> localId;
        QList<RelayDaemon> daemons;  // this computer's records first, else the relay's order
        bool operator==(const Resolution &) const = default;
    };

    // Trimmed, folded, without ".local".
    static QString normalized(const QString &name);
    // The names worth comparing, in the order given: trimmed, without blanks,
    // loopback names or a second name of the same normalised form.
    static QStringList candidatesFrom(const QStringList &names);
    // The given host name, then the system's: the name the user set and the
    // host name from the host-name service (each bounded), the process's host
    // name and the resolver's. `names` null: the system's host-name service.
    static QCoro::Task<QStringList> localIdentityCandidates(QString primaryHostName,
                                                            std::shared_ptr<MachineName> names = nullptr);
    static Resolution resolveLocal(const QList<RelayDaemon> &daemons, const QStringList &localIdentities);

    // This computer's host name as the process reports it; "This computer"
    // (in the user's language) when it has none.
    static QString hostName();
};
