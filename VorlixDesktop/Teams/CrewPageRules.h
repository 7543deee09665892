#pragma once

#include "CrewInfo.h"

#include <UiKit/Tone.h>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The Agent Team page's decisions, without Qt Quick: which entries are
// listed and in which order, which cards start expanded, the counts, how
// much each part shows at a width, and what a state pill, a context bar and
// the removal confirmation say.
namespace CrewPageRules {

// Teams, then groups (loose terminal windows never), kept when their name,
// project, or a member's pane id or task contains the trimmed query (case
// and locale aside); newest activity first, then by name.
QList<CrewInfo> listed(const QList<CrewInfo> &crews, const QString &searchText);

// Collapsed when the user collapsed it, expanded when the user expanded it,
// else expanded only when the roster holds exactly one entry.
bool isExpanded(const QString &crewId, const QSet<QString> &collapsed, const QSet<QString> &expanded, qsizetype rosterCount);

// A team's workers: its members without its manager, whom this computer's
// roster lists among the members and another computer's does not. Every
// member of a group or loose window.
QList<CrewMember> workers(const CrewInfo &entry);
// The panes removing a team kills: its workers and its manager.
int paneCount(const CrewInfo &team);
// The teams a removal of `team` takes: the daemon removes teams by project,
// so every team of the roster with the same project goes with it (`team`
// first, as the roster has it when it still does).
QList<CrewInfo> teamsRemovedWith(const CrewInfo &team, const QList<CrewInfo> &roster);
// Whether two such removals take the same teams with the same panes (in
// any order): what a confirmation named is still what the removal takes.
bool sameRemoval(const QList<CrewInfo> &a, const QList<CrewInfo> &b);

struct Summary {
    int entries = 0;  // teams and groups
    int agents = 0;   // workers that are not shells, plus one manager per team
    int working = 0;
    bool operator==(const Summary &) const = default;
};
Summary summary(const QList<CrewInfo> &crews);

// "working" or "busy", exactly.
bool isAtWork(const CrewMember &member);
int workingCount(const QList<CrewMember> &members);
int idleCount(const QList<CrewMember> &members);

enum class Density { Wide, Medium, Narrow, Minimal };
// The controls row: full (counts and badge), compact (badge), bare, or stacked.
enum class ControlsLayout { Full, Compact, Bare, Stacked };
ControlsLayout controlsLayout(double width);
// Card headers: 760 / 640 / 520.
Density headerDensity(double width);
// Member rows: 760 / 670 / 560.
Density memberRowDensity(double width);

// A state pill: its label, its tone (ok, muted, error, info) and tooltip.
struct Pill {
    bool shown = true;  // never for "blocked" and "needs-you"
    QString label;
    Tone::Value tone = Tone::Info;
    QString tooltip;
    bool operator==(const Pill &) const = default;
};
Pill statePill(const std::optional<QString> &state, const std::optional<QString> &reason);

// The context bar of a fraction of the context window; an absent fraction,
// or one that is not a finite number of a sane size, reads as unavailable.
struct ContextBar {
    bool available = false;
    Tone::Value tone = Tone::Muted;  // ok, warn or error; muted when unavailable
    QString figure;  // "49%", or "n/a"
    double fillWidth = 0;
    QString tooltip;
    bool operator==(const ContextBar &) const = default;
};
ContextBar contextBar(const std::optional<double> &fraction);

// 'Remove agent team “<name>”?' and the message that counts panes and working members.
QString removeConfirmTitle(const std::optional<CrewInfo> &entry);
QString removeConfirmMessage(const CrewInfo &entry);
// The confirmation of a removal that takes `teams` (teamsRemovedWith): for
// one team the texts above; for several, every team by name and id with
// its pane count, and the totals.
QString removalTitle(const QList<CrewInfo> &teams);
QString removalMessage(const QList<CrewInfo> &teams);

// The group card's created line: the date in the system's locale, for a time
// from 2000 on; none otherwise.
std::optional<QString> createdText(const std::optional<double> &createdAtMs);

// A group member's title: "Shell" for a shell, else its role capitalised.
QString groupMemberTitle(const QString &role);

} // namespace CrewPageRules
