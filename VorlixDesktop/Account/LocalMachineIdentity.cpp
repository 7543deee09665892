/*
 * Works out which of the account's machines is this computer by comparing names in a normalised
 * form. localIdentityCandidates() gathers the names this computer goes by and candidatesFrom()
 * reduces them to the useful ones; resolveLocal() then matches them against the relay's records
 * and moves the local one to the front. Both sides of the comparison pass through normalized(), so
 * a change there affects them alike.
 */
#include "LocalMachineIdentity.h"

#include <Foundation/LanguageManager.h>
#include <Platform/HostnamedMachineName.h>

#include <QHostInfo>
#include <QSysInfo>

// " Zoé-PC.Local " is trimmed, loses its accent, is case-folded to "zoe-pc.local" and ends as
// "zoe-pc".
QString LocalMachineIdentity::normalized(const QString &name)
{
    // Canonical decomposition splits accents off their letters; the marks go.
    const QString decomposed = name.trimmed().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_Enclosing
            || c.category() == QChar::Mark_SpacingCombining)
            continue;
        folded.append(c);
    }
    folded = folded.toCaseFolded();
    // Follows the case folding so that ".LOCAL" is caught too. Only one suffix is removed, and a
    // name of just ".local" becomes empty, which callers must expect.
    if (folded.endsWith(QLatin1String(".local")))
        folded.chop(6);
    return folded;
}

QStringList LocalMachineIdentity::candidatesFrom(const QStringList &names)
{
    QStringList result;
    QStringList seen;
    for (const QString &name : names) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString form = normalized(trimmed);
        // Filters on the normalised form but keeps the first spelling: "Studio" and "studio.local"
        // yield just "Studio", and "Localhost.local" is dropped.
        if (form.isEmpty() || form == QLatin1String("localhost") || form == QLatin1String("127.0.0.1")
            || form == QLatin1String("::1") || seen.contains(form))
            continue;
        seen << form;
        result << trimmed;
    }
    return result;
}

QCoro::Task<QStringList> LocalMachineIdentity::localIdentityCandidates(QString primaryHostName,
                                                                       std::shared_ptr<MachineName> names)
{
    if (!names)
        names = std::make_shared<HostnamedMachineName>();
    auto askingPretty = names->prettyName();
    const std::optional<QString> pretty = co_await std::move(askingPretty);
    auto askingHost = names->hostName();
    const std::optional<QString> host = co_await std::move(askingHost);
    // Names that could not be had become empty strings, which candidatesFrom() skips.
    co_return candidatesFrom({primaryHostName, pretty.value_or(QString()), host.value_or(QString()),
                              QSysInfo::machineHostName(), QHostInfo::localHostName()});
}

LocalMachineIdentity::Resolution LocalMachineIdentity::resolveLocal(const QList<RelayDaemon> &daemons,
                                                                   const QStringList &localIdentities)
{
    Resolution resolution;
    QStringList forms;
    for (const QString &candidate : localIdentities)
        forms << normalized(candidate);
    for (const RelayDaemon &daemon : daemons) {
        if (!daemon.machineName)
            continue;
        const QString form = normalized(*daemon.machineName);
        // The empty test keeps a record with a blank name from matching a blank candidate.
        if (!form.isEmpty() && forms.contains(form)) {
            resolution.localId = daemon.id;
            break;
        }
    }
    if (!resolution.localId) {
        resolution.daemons = daemons;
        return resolution;
    }
    // Two passes keep the relay's order within each group: ids 1, 2, 3 with 2 local become 2, 1,
    // 3.
    for (const RelayDaemon &daemon : daemons) {
        if (daemon.id == *resolution.localId)
            resolution.daemons << daemon;
    }
    for (const RelayDaemon &daemon : daemons) {
        if (daemon.id != *resolution.localId)
            resolution.daemons << daemon;
    }
    return resolution;
}

QString LocalMachineIdentity::hostName()
{
    const QString name = QSysInfo::machineHostName().trimmed();
    return name.isEmpty() ? LanguageManager::text(QStringLiteral("machines.this_mac")) : name;
}
