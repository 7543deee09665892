/*
 * Works out what the team page lists, counts and says, as free functions that keep no state
 * between calls. listed filters and orders a roster; paneCount builds on workers, which leaves a
 * team's manager out, and adds the manager back exactly once. A removal runs from teamsRemovedWith
 * to removalTitle and removalMessage, with sameRemoval comparing two such results. The width, pill
 * and bar functions turn raw numbers and state texts into layout choices, labels and tones.
 */
#include "CrewText.h"
#include "CrewPageRules.h"

#include "CrewRules.h"

#include <Foundation/LanguageManager.h>
#include <TerminalViewerCore/TextRules.h>
#include <UiKit/OutsideName.h>

#include <QDateTime>
#include <QLocale>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using CrewText::trimmed;


bool contains(const QString &haystack, const QString &needle)
{
    return haystack.contains(needle, Qt::CaseInsensitive);
}

bool matches(const CrewInfo &crew, const QString &query)
{
    if (contains(crew.shownName(), query) || contains(crew.project, query))
        return true;
    return std::any_of(crew.members.cbegin(), crew.members.cend(), [&](const CrewMember &member) {
        return contains(member.paneId, query) || (member.task && contains(*member.task, query));
    });
}

// With neither time known the result is 0, which places the entry behind those of its kind with a
// later time.
double activity(const CrewInfo &crew)
{
    return crew.lastActivityAt.value_or(crew.createdAt.value_or(0));
}

// Upper-cases the first letter of every word and lower-cases the rest.
QString pageCapitalised(const QString &value)
{
    QString out = value.toLower();
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        // Only white space starts a new word: "code-review NOW" becomes "Code-review Now".
        if (out.at(i).isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            out[i] = out.at(i).toUpper();
            wordStart = false;
        }
    }
    return out;
}

} // namespace

namespace CrewPageRules {

QList<CrewInfo> listed(const QList<CrewInfo> &crews, const QString &searchText)
{
    const QString query = TextRules::trimmedWhiteSpaceAndNewlines(searchText).toString();
    // Each entry's sort facts read once, and the entries copied once, in
    // their order: a roster of thousands sorts in a few milliseconds.
    struct Keyed {
        const CrewInfo *crew;
        double activity;
        QString name;
    };
    // The elements point into crews, which must stay unchanged until the copies are made below.
    std::vector<Keyed> keyed;
    keyed.reserve(crews.size());
    for (const CrewInfo &crew : crews) {
        if (crew.isLooseWindow)
            continue;
        if (query.isEmpty() || matches(crew, query))
            keyed.push_back({&crew, activity(crew), crew.shownName()});
    }
    // Kind decides first, then activity, then name: a team last active at 5 precedes a group
    // active at 9, and two teams both at 5 go by finderCompare. Full ties keep the roster's order,
    // since the sort is stable.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.crew->isAgentGroup != b.crew->isAgentGroup)
            return !a.crew->isAgentGroup;
        if (a.activity != b.activity)
            return a.activity > b.activity;
        return CrewRules::finderCompare(a.name, b.name) < 0;
    });
    QList<CrewInfo> kept;
    kept.reserve(qsizetype(keyed.size()));
    for (const Keyed &entry : keyed)
        kept.append(*entry.crew);
    return kept;
}

bool isExpanded(const QString &crewId, const QSet<QString> &collapsed, const QSet<QString> &expanded, qsizetype rosterCount)
{
    // The collapsed set is asked first, so an id in both sets stays closed.
    if (collapsed.contains(crewId))
        return false;
    if (expanded.contains(crewId))
        return true;
    return rosterCount == 1;
}

bool isAtWork(const CrewMember &member)
{
    return member.state == QLatin1String("working") || member.state == QLatin1String("busy");
}

int workingCount(const QList<CrewMember> &members)
{
    return int(std::count_if(members.cbegin(), members.cend(), isAtWork));
}

int idleCount(const QList<CrewMember> &members)
{
    return int(std::count_if(members.cbegin(), members.cend(),
                             [](const CrewMember &m) { return m.state == QLatin1String("idle"); }));
}

QList<CrewMember> workers(const CrewInfo &entry)
{
    // Without a manager id there is nobody to leave out. Another computer's team names a manager
    // that is not among its members, so the loop then keeps everyone.
    if (!entry.isTeam() || entry.managerPaneId.isEmpty())
        return entry.members;
    QList<CrewMember> kept;
    for (const CrewMember &member : entry.members) {
        if (member.paneId != entry.managerPaneId)
            kept.append(member);
    }
    return kept;
}

int paneCount(const CrewInfo &team)
{
    // Expects a team, as the manager is added whether or not the members include it. A manager and
    // two workers give 3 from this computer's roster (3 members, less 1, plus 1) and from
    // another's (2 members, plus 1).
    return int(workers(team).size()) + 1;
}

QList<CrewInfo> teamsRemovedWith(const CrewInfo &team, const QList<CrewInfo> &roster)
{
    QList<CrewInfo> teams{team};
    for (const CrewInfo &other : roster) {
        // The id is tested before the project, so the roster's own copy replaces the one passed in
        // and the team is not appended a second time.
        if (other.crewId == team.crewId)
            teams.first() = other;
        else if (other.isTeam() && other.project == team.project)
            teams.append(other);
    }
    return teams;
}

bool sameRemoval(const QList<CrewInfo> &a, const QList<CrewInfo> &b)
{
    // Each removal becomes a map from team id to pane count: {a: 3, b: 2} equals {b: 2, a: 3},
    // while one more worker in b makes it 3 and the two differ.
    const auto panesByTeam = [](const QList<CrewInfo> &teams) {
        QMap<QString, int> panes;
        for (const CrewInfo &team : teams)
            panes.insert(team.crewId, paneCount(team));
        return panes;
    };
    return panesByTeam(a) == panesByTeam(b);
}

Summary summary(const QList<CrewInfo> &crews)
{
    Summary s;
    // A loose window adds no entry, yet its members that are not shells still count as agents. A
    // team with its manager among three agent members gives 1 for the manager and 2 for the
    // others.
    for (const CrewInfo &crew : crews) {
        if (!crew.isLooseWindow)
            ++s.entries;
        if (crew.isTeam())
            ++s.agents;
        // The working count counts agents only, so it never exceeds the agent
        // count; a team's manager, whom this computer's roster lists among
        // the members, is one agent.
        for (const CrewMember &member : crew.members) {
            if (member.role == QLatin1String("shell"))
                continue;
            if (!crew.isTeam() || crew.managerPaneId.isEmpty() || member.paneId != crew.managerPaneId)
                ++s.agents;
            if (isAtWork(member))
                ++s.working;
        }
    }
    return s;
}

ControlsLayout controlsLayout(double width)
{
    // NaN fails each of these comparisons and would fall through to Bare, so it is caught here
    // with the narrow widths; 519 gives Bare and 520 Compact.
    if (std::isnan(width) || width < 420)
        return ControlsLayout::Stacked;
    if (width >= 640)
        return ControlsLayout::Full;
    if (width >= 520)
        return ControlsLayout::Compact;
    return ControlsLayout::Bare;
}

Density headerDensity(double width)
{
    if (std::isnan(width) || width < 520)
        return Density::Minimal;
    if (width >= 760)
        return Density::Wide;
    if (width >= 640)
        return Density::Medium;
    return Density::Narrow;
}

// Rows need more room than headers: at 540 a header is Narrow and a row still Minimal.
Density memberRowDensity(double width)
{
    if (std::isnan(width) || width < 560)
        return Density::Minimal;
    if (width >= 760)
        return Density::Wide;
    if (width >= 670)
        return Density::Medium;
    return Density::Narrow;
}

Pill statePill(const std::optional<QString> &state, const std::optional<QString> &reason)
{
    Pill pill;
    if (state == QLatin1String("blocked") || state == QLatin1String("needs-you")) {
        pill.shown = false;
        return pill;
    }
    pill.tone = Tone::Info;
    if (!state) {
        pill.label = LanguageManager::text("crew.state.unknown");
    } else if (*state == QLatin1String("idle")) {
        pill.label = LanguageManager::text("crew.state.idle");
        pill.tone = Tone::Muted;
    } else if (*state == QLatin1String("working")) {
        pill.label = LanguageManager::text("crew.state.working");
        pill.tone = Tone::Ok;
    } else if (*state == QLatin1String("busy")) {
        pill.label = LanguageManager::text("crew.state.busy");
        pill.tone = Tone::Ok;
    } else if (*state == QLatin1String("error")) {
        pill.label = LanguageManager::text("crew.state.error");
        pill.tone = Tone::Error;
    } else if (*state == QLatin1String("failed")) {
        pill.label = LanguageManager::text("crew.state.failed");
        pill.tone = Tone::Error;
    } else if (pageCapitalised(*state) == QLatin1String("Unknown")) {
        // Reached by other spellings such as "UNKNOWN". The states above match exactly, so
        // "Working" with a capital ends in the last branch and keeps the Info tone.
        pill.label = LanguageManager::text("crew.state.unknown");
    } else {
        pill.label = pageCapitalised(*state);
    }
    const bool unknown = !state || pageCapitalised(*state) == QLatin1String("Unknown");
    // A given reason wins, then the text for no live status when the state is absent or unknown,
    // then the label itself.
    pill.tooltip = reason ? *reason : unknown ? LanguageManager::text("crew.state.no_live_status") : pill.label;
    return pill;
}

ContextBar contextBar(const std::optional<double> &fraction)
{
    ContextBar bar;
    // Outside text: only a finite fraction of a sane size is drawn or turned into a figure.
    if (!fraction || !std::isfinite(*fraction) || std::fabs(*fraction) > 1.0e6) {
        bar.figure = LanguageManager::text("crew.context.unavailable_figure");
        bar.tooltip = LanguageManager::text("crew.context.unavailable");
        return bar;
    }
    bar.available = true;
    // For 0.499 the tone is Ok, the figure 49% because it is cut and not rounded, and the fill
    // 13.972 of a 28 wide track. 0.5 is already Warn and 0.85 already Error. The fill has a floor
    // of 2, so 0.01 still draws a sliver, and 5.0 stops at 112.
    const double f = *fraction;
    bar.tone = f >= 0.85 ? Tone::Error : f >= 0.5 ? Tone::Warn : Tone::Ok;
    bar.figure = QString::number(qint64(std::trunc(f * 100.0))) + QLatin1Char('%');
    // Longer than the track past 1.0, as far as four tracks.
    bar.fillWidth = std::clamp(f * 28.0, 2.0, 112.0);
    bar.tooltip = LanguageManager::text("crew.context.used");
    return bar;
}

QString removeConfirmTitle(const std::optional<CrewInfo> &entry)
{
    return LanguageManager::text("crew.remove.title", {entry ? OutsideName::display(entry->shownName()) : QString()});
}

namespace {

// "⚠️ N members are WORKING right now. " before `text`, when any are.
QString withWorkingWarning(int working, const QString &text)
{
    if (working == 0)
        return text;
    const QString warning = working == 1 ? LanguageManager::text("crew.remove.working_one")
                                         : LanguageManager::text("crew.remove.working_many", {working});
    return warning + QLatin1Char(' ') + text;
}

} // namespace

QString removeConfirmMessage(const CrewInfo &entry)
{
    // The count includes the manager, while the warning looks only at the members listed in the
    // entry. A manager and two workers, one of them working, give the message for 3 panes behind
    // the one-member warning.
    const int panes = paneCount(entry);
    const QString base = panes >= 2 ? LanguageManager::text("crew.remove.message_many", {panes}) : LanguageManager::text("crew.remove.message_one");
    return withWorkingWarning(workingCount(entry.members), base);
}

QString removalTitle(const QList<CrewInfo> &teams)
{
    if (teams.size() <= 1)
        return removeConfirmTitle(teams.isEmpty() ? std::nullopt : std::optional(teams.first()));
    return LanguageManager::text("crew.remove.title_shared", {int(teams.size()), OutsideName::display(teams.first().project)});
}

QString removalMessage(const QList<CrewInfo> &teams)
{
    if (teams.isEmpty())
        return {};
    if (teams.size() == 1)
        return removeConfirmMessage(teams.first());
    QStringList lines{LanguageManager::text("crew.remove.shared_intro", {OutsideName::display(teams.first().project)})};
    int panes = 0;
    int working = 0;
    for (const CrewInfo &team : teams) {
        const int count = paneCount(team);
        panes += count;
        working += workingCount(team.members);
        const QString name = OutsideName::display(team.shownName());
        const QString id = OutsideName::display(team.crewId);
        lines << (count == 1 ? LanguageManager::text("crew.remove.shared_team_one", {name, id})
                             : LanguageManager::text("crew.remove.shared_team", {name, id, count}));
    }
    lines << LanguageManager::text("crew.remove.shared_total", {panes, int(teams.size())});
    // The warning goes before the joined text, so it opens the intro line and covers the working
    // members of all the teams together.
    return withWorkingWarning(working, lines.join(QLatin1Char('\n')));
}

std::optional<QString> createdText(const std::optional<double> &createdAtMs)
{
    // NaN passes both range tests and needs isfinite; the upper limit keeps the value well within
    // qint64 for the cast below.
    if (!createdAtMs || !std::isfinite(*createdAtMs) || *createdAtMs < 946684800000.0 || *createdAtMs > 4.0e15)
        return std::nullopt;
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(*createdAtMs));
    const QLocale system = QLocale::system();
    const QString date = system.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + system.toString(when.time(), QLocale::ShortFormat);
    return LanguageManager::text("macos.board.created_at", {date});
}

QString groupMemberTitle(const QString &role)
{
    if (role == QLatin1String("shell"))
        return LanguageManager::text("Shell");
    // The capitalised role is itself the key given to LanguageManager: "reviewer" is looked up as
    // "Reviewer".
    const QString title = pageCapitalised(role);
    return LanguageManager::text(title);
}

} // namespace CrewPageRules
