/*
 * Builds one roster per call as a coroutine, either from this computer's script, panes and files
 * or from the relay's rows. Both paths end in an Outcome whose roster lists the teams first, then
 * the groups and loose terminals. A failed script or relay call becomes a Failed or NotApproved
 * outcome, while a failed pane listing only leaves the local roster with less to show. Parsing,
 * file reads and the grouping of relay rows run through QtConcurrent, and the coroutine awaits
 * their results.
 */
#include "CrewText.h"
#include "CrewRosterLoad.h"

#include "CrewLocalRoster.h"
#include "CrewRegistryList.h"
#include "CrewRemoteRoster.h"

#include <Foundation/RelayFailure.h>
#include <ControlPlaneCore/ControlPlaneClient.h>
#include <Foundation/LanguageManager.h>
#include <RelayClientCore/RelayError.h>

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace {

using CrewText::trimmed;


CrewRosterLoad::Outcome failed(const RelayFailure &failure)
{
    return {CrewRosterLoad::Outcome::Kind::Failed, {}, failure};
}

// What one worker-thread pass reads from the crew folder; the outer key of `tags` is the team id.
struct CrewFiles {
    QMap<QString, CrewPaneStatus> statuses;
    QMap<QString, QMap<QString, TagKey>> tags;
};

} // namespace

namespace CrewRosterLoad {

QCoro::Task<Outcome> local(CrewActions actions)
{
    const QString home = actions.runner().home();
    const QString script = home + QStringLiteral("/crew/bin/crew-registry.sh");
    if (!QFileInfo(script).isFile())
        co_return failed(RelayFailure::notice(QStringLiteral("crew.message.crew_bin_missing"),
                                              {home + QStringLiteral("/crew/bin")}));
    const CrewRunResult run = co_await actions.runner().run(script, std::nullopt, {QStringLiteral("list")});
    if (run.exitCode != 0)
        co_return failed(CrewCommandRunner::shortFailure(run, QStringLiteral("crew.message.registry_failed")));
    // A registry of thousands of teams is read off the GUI thread.
    const std::optional<CrewRegistryList> registry =
        co_await QtConcurrent::run([listed = run.stdoutText.toUtf8()] { return CrewRegistryList::fromJson(listed); });
    if (!registry)
        co_return failed(RelayFailure::notice(QStringLiteral("crew.message.registry_unreadable")));

    std::optional<std::vector<PaneEntry>> panes;
    try {
        panes = co_await actions.client()->listPanes();
    } catch (...) {
        // Without the daemon's panes every team stays, its members' states unknown.
    }
    // Null and empty differ: null means the daemon could not be asked, an empty hash that it
    // answered with no panes. teamInfos is given this difference, whereas groupInfos below gets an
    // empty list in both cases.
    std::optional<QHash<QString, PaneEntry>> panesById;
    if (panes) {
        panesById.emplace();
        for (const PaneEntry &pane : *panes)
            panesById->insert(pane.paneId, pane);
    }

    QStringList teamIds;
    for (const CrewRegistryList::Crew &crew : registry->crews)
        teamIds << crew.crewId;
    const QString folder = home + QStringLiteral("/crew");
    // The lambda copies the folder and ids and fills its own CrewFiles, so the worker thread
    // shares no mutable state with the coroutine.
    const CrewFiles files = co_await QtConcurrent::run([folder, teamIds] {
        CrewFiles read;
        read.statuses = CrewLocalRoster::loadStatusFiles(folder);
        for (const QString &id : teamIds)
            read.tags.insert(id, CrewLocalRoster::loadTagByPane(id, folder));
        return read;
    });

    Outcome outcome;
    outcome.kind = Outcome::Kind::Roster;
    outcome.roster = CrewLocalRoster::teamInfos(*registry, panesById, files.statuses, files.tags)
                     + CrewLocalRoster::groupInfos(panes.value_or(std::vector<PaneEntry>()));
    co_return outcome;
}

QCoro::Task<Outcome> remote(CrewActions actions, int64_t daemonId)
{
    try {
        const QList<RemoteSessionRow> rows = co_await actions.relayClient().fetchCrewSessions(daemonId);
        Outcome outcome;
        outcome.kind = Outcome::Kind::Roster;
        // Thousands of rows are grouped and sorted off the GUI thread.
        outcome.roster = co_await QtConcurrent::run(
            [rows] { return CrewRemoteRoster::crewInfos(rows) + CrewRemoteRoster::groupInfos(rows); });
        co_return outcome;
    } catch (const RelayError &error) {
        // Both the status and the text must match: a 403 with another message falls through to an
        // ordinary failure.
        if (error.status() == 403 && error.message().contains(QLatin1String("device_not_approved")))
            co_return Outcome{Outcome::Kind::NotApproved, {}, {}};
        co_return failed(RelayFailure::from(std::current_exception()));
    } catch (...) {
        co_return failed(RelayFailure::from(std::current_exception()));
    }
}

} // namespace CrewRosterLoad
