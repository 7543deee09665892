/*
 * Turns a flat list of pane entries into titled, sorted groups of display rows. group collects
 * live windows and team ids, buckets the entries by window, titles each bucket from one anchor
 * entry, sorts its entries and converts them with row, and sorts the groups last. row picks a name
 * with friendlyLabel, shortens it with displayComponents and adds kind, role and model. Nothing is
 * kept between calls but constant tables.
 */
#include "PaneGrouping.h"

#include "TextRules.h"

#include <QCollator>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <limits>
#include <map>

namespace {

// True when every code point lies in the Unicode Braille Patterns block, which terminal spinners
// often draw with. The loop advances by the length codePointAt stores, and an empty cluster gives
// false.
bool isBrailleOnly(QStringView cluster)
{
    int length = 1;
    for (qsizetype i = 0; i < cluster.size(); i += length) {
        const char32_t c = TextRules::codePointAt(cluster, i, &length);
        if (c < 0x2800 || c > 0x28FF)
            return false;
    }
    return !cluster.isEmpty();
}

// Compares the whole cluster with a fixed set that is built on first use.
bool isStatusGlyph(QStringView cluster)
{
    static const QSet<QString> glyphs{
        QStringLiteral("\u2733"), QStringLiteral("\u273D"), QStringLiteral("\u2736"), QStringLiteral("\u2735"),
        QStringLiteral("\u2734"), QStringLiteral("\u2737"), QStringLiteral("\u2738"), QStringLiteral("\u274B"),
        QStringLiteral("\u23FA"), QStringLiteral("\u25CF"), QStringLiteral("\u25CB"), QStringLiteral("\u25C9"),
        QStringLiteral("\u25D0"), QStringLiteral("\u25D1"), QStringLiteral("\u25D2"), QStringLiteral("\u25D3"),
        QStringLiteral("\u2022"), QStringLiteral("\u00B7"), QStringLiteral("\u2217"), QStringLiteral("*"),
        QStringLiteral("\u25AA"), QStringLiteral("\u25AB"), QStringLiteral("\u25C6"), QStringLiteral("\u25C7"),
        QStringLiteral("_")};
    return glyphs.contains(cluster.toString());
}

// The first code point alone decides.
bool isWhiteSpaceCluster(QStringView cluster)
{
    return !cluster.isEmpty() && TextRules::isWhiteSpaceOrNewline(TextRules::codePointAt(cluster, 0));
}

// A match anywhere, in any letter case, marks the text as unfit for a name, and friendlyLabel
// moves on to its next candidate.
bool isPlumbing(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("tmux[- ]target|crew-dispatch|crew-worktree\\.sh|BOARD-SUPPLEMENT|COMPLETION CONTRACT|"
                       "\\[VORLIX-MACHINERY]|\\[CREW CONTRACT]|vorlix crew worker contract|cursor agent force"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

bool nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// A parked entry names the window it was taken from; group tries to list it there again.
bool isParked(const PaneEntry &entry)
{
    return nonEmpty(entry.takeoverHomeWindowId);
}

// Matching is exact and case-sensitive. "coworker" becomes "worker", and any other word gives
// none, which lets resolveRole try its second source.
std::optional<QString> normalizedRole(const std::optional<QString> &role)
{
    if (!role)
        return std::nullopt;
    if (*role == QLatin1String("manager"))
        return QStringLiteral("manager");
    if (*role == QLatin1String("worker") || *role == QLatin1String("coworker"))
        return QStringLiteral("worker");
    return std::nullopt;
}

bool isManager(const PaneEntry &entry)
{
    return PaneGrouping::resolveRole(entry) == QStringLiteral("manager");
}

// An empty project counts as missing, so the crew id stands in, or empty text without one. group
// fills teamsByProject under this same key, and crewLabel's lookup depends on that.
QString projectKey(const PaneEntry &entry)
{
    return nonEmpty(entry.crewProject) ? *entry.crewProject : entry.crewId.value_or(QString());
}

// "shop" and two teams "shop-a1", "shop-b2" → "shop (a1)".
QString crewLabel(const PaneEntry &anchor, const std::map<QString, QSet<QString>> &teamsByProject)
{
    const QString base = projectKey(anchor);
    const QString crewId = anchor.crewId.value_or(QString());
    const auto it = teamsByProject.find(base);
    // A project with a single team needs no suffix to tell it apart.
    if (it == teamsByProject.end() || it->second.size() < 2)
        return base;
    const QString prefix = base + QLatin1Char('-');
    // An id that does not begin with the project and a dash is shown whole.
    const QString shortId = crewId.startsWith(prefix) ? crewId.mid(prefix.size()) : crewId;
    return base + QStringLiteral(" (") + shortId + QLatin1Char(')');
}

// The order of the tests matters: an agent group wins over a crew, and a crew over a solo window,
// so a crew pane in a window named "Solo" is still titled by its crew.
QString groupTitle(const PaneEntry &anchor, const std::map<QString, QSet<QString>> &teamsByProject)
{
    if (anchor.windowKind == QStringLiteral("group"))
        return anchor.windowName.isEmpty() ? QStringLiteral("Agent Group") : anchor.windowName;
    if (anchor.crewId)
        return crewLabel(anchor, teamsByProject);
    if (anchor.soloWindow == true || anchor.windowName == QLatin1String("Solo"))
        return QStringLiteral("Solo");
    return anchor.windowName.isEmpty() ? anchor.sessionName : anchor.windowName;
}

// Upper-cases the first character of every space-separated word, lower-cases the rest.
QString capitalized(const QString &text)
{
    QString out = text.toLower();
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out.at(i) == u' ') {
            wordStart = true;
        } else if (wordStart) {
            // QChar maps one unit to one unit, so the length stays the same and the index remains
            // valid.
            out.replace(i, 1, out.at(i).toUpper());
            wordStart = false;
        }
    }
    return out;
}

} // namespace

namespace PaneGrouping {

bool isRunning(const PaneEntry &entry)
{
    return entry.load == QStringLiteral("light") || entry.load == QStringLiteral("heavy");
}

// "test" counts only as a whole part between dashes: "test-api" and "my-test" match, "latest" does
// not. "scratch" and "worktree" match anywhere, "wt" only at either end.
bool isStaleSession(const QString &sessionName)
{
    const QString name = sessionName.toLower();
    return name == QLatin1String("test") || name.startsWith(QLatin1String("test-")) || name.endsWith(QLatin1String("-test"))
           || name.contains(QLatin1String("-test-")) || name.contains(QLatin1String("scratch"))
           || name.contains(QLatin1String("worktree")) || name.startsWith(QLatin1String("wt-"))
           || name.endsWith(QLatin1String("-wt"));
}

// The entry's own role wins. One that normalizedRole does not know counts as absent, so the pane
// label's role decides.
std::optional<QString> resolveRole(const PaneEntry &entry)
{
    if (auto role = normalizedRole(entry.role))
        return role;
    return entry.paneLabel ? normalizedRole(entry.paneLabel->role) : std::nullopt;
}

PaneAgentKind classifyKind(const PaneEntry &entry)
{
    if (entry.agentKind) {
        const QString declared = TextRules::trimmedWhiteSpaceAndNewlines(*entry.agentKind).toString().toLower();
        // A declared "unknown" or an unrecognised word settles nothing and leaves the decision to
        // the texts below; a declared "shell" does settle it.
        if (const auto kind = PaneAgentKinds::fromRaw(declared); kind && *kind != PaneAgentKind::Unknown)
            return *kind;
    }
    // The spaces keep a name from forming across the joint of two fields.
    const QString haystack = (entry.zav + QLatin1Char(' ') + entry.paneTitle + QLatin1Char(' ') + entry.windowName).toLower();
    // Table order decides, not the position in the text: "codex" in a window named "cursor" gives
    // Cursor.
    static const std::array<std::pair<const char *, PaneAgentKind>, 7> names{{
        {"claude", PaneAgentKind::Claude}, {"agy", PaneAgentKind::Agy}, {"codebuddy", PaneAgentKind::CodeBuddy},
        {"opencode", PaneAgentKind::OpenCode}, {"cursor", PaneAgentKind::Cursor}, {"codex", PaneAgentKind::Codex},
        {"gemini", PaneAgentKind::Gemini}}};
    for (const auto &[name, kind] : names) {
        if (haystack.contains(QLatin1String(name)))
            return kind;
    }
    // Shell names must equal the whole text, since a word as short as "sh" turns up inside many
    // others. They come after the agent names, so an agent named in the title wins over the shell
    // that hosts it.
    const QString command = entry.zav.toLower();
    for (const char *shell : {"fish", "bash", "zsh", "sh"}) {
        if (command == QLatin1String(shell))
            return PaneAgentKind::Shell;
    }
    // Accepts a shell given by its path, such as "/usr/bin/zsh".
    for (const char *shell : {"/fish", "/bash", "/zsh"}) {
        if (command.endsWith(QLatin1String(shell)))
            return PaneAgentKind::Shell;
    }
    return PaneAgentKind::Unknown;
}

// Skips leading clusters while they are white space, status glyphs or Braille, so "* _ build"
// becomes "build". Glyphs after the first other cluster stay.
QString stripLeadingStatusGlyph(const QString &text)
{
    const QList<QStringView> clusters = TextRules::graphemes(text);
    qsizetype offset = 0;
    for (const QStringView cluster : clusters) {
        if (!isWhiteSpaceCluster(cluster) && !isStatusGlyph(cluster) && !isBrailleOnly(cluster))
            break;
        offset += cluster.size();
    }
    const QStringView rest = TextRules::trimmedWhiteSpace(QStringView(text).mid(offset));
    if (!rest.isEmpty())
        return rest.toString();
    // Text made of glyphs alone would end up empty, so it is kept: "***" stays "***".
    return TextRules::trimmedWhiteSpace(text).toString();
}

// Tries candidates from the most specific to the most generic: custom name, task, topic preview,
// pane title, then the kind's label. A custom name is returned untouched, while the next three
// must pass isPlumbing and lose their leading glyphs.
QString friendlyLabel(const PaneEntry &entry)
{
    if (entry.paneLabel && nonEmpty(entry.paneLabel->customName))
        return *entry.paneLabel->customName;
    // An assignment hides the entry's own task, even when the assignment's task is empty.
    const std::optional<QString> task = entry.assignment ? std::optional<QString>(entry.assignment->task) : entry.task;
    if (nonEmpty(task) && !isPlumbing(*task))
        return stripLeadingStatusGlyph(*task);
    if (!entry.topicPreview.isEmpty() && !isPlumbing(entry.topicPreview))
        return stripLeadingStatusGlyph(entry.topicPreview);
    const QString title = stripLeadingStatusGlyph(entry.paneTitle);
    // Titles such as ".zshrc" or "cd src" are passed over.
    if (!title.isEmpty() && !title.startsWith(QLatin1Char('.')) && !title.startsWith(QLatin1String("cd "))
        && !isPlumbing(title))
        return title;
    const auto kindLabel = PaneAgentKinds::displayLabel(classifyKind(entry));
    // Shell and unknown kinds have no display label, so the entry's label or "Terminal" stands in.
    if (!kindLabel)
        return entry.label.isEmpty() ? QStringLiteral("Terminal") : entry.label;
    const QString suffix = entry.crewProject ? *entry.crewProject : entry.cwdBasename;
    return suffix.isEmpty() ? *kindLabel : *kindLabel + QStringLiteral(" \u00B7 ") + suffix;
}

// A leading slash or tilde is enough, even with spaces. Elsewhere a slash counts only in text
// without spaces, so "src/app" is a path and "fix login/logout flow" is not.
bool looksLikePath(const QString &text)
{
    if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('~')))
        return true;
    if (text.contains(QLatin1Char(' ')))
        return false;
    return text.contains(QLatin1Char('/'));
}

// "/home/shop/api" gives "api" with the parent "shop". A parent of one character is left out, so
// "/a/api" gives "api" alone.
std::pair<QString, std::optional<QString>> splitPath(const QString &text)
{
    const QStringList pieces = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Text of slashes only has no pieces and is returned as it is.
    if (pieces.isEmpty())
        return {text, std::nullopt};
    std::optional<QString> parent;
    if (pieces.size() >= 2) {
        const QString &candidate = pieces.at(pieces.size() - 2);
        if (candidate != QLatin1String("~") && TextRules::graphemeCount(candidate) >= 2)
            parent = candidate;
    }
    return {pieces.last(), parent};
}

// Keeps up to max grapheme clusters and prefers to cut at the last space among them. With max 8,
// "fix login page" has "fix logi" in reach and becomes "fix…", while "loginpages" has no space and
// becomes "loginpag…".
QString elide(const QString &text, int max)
{
    const QStringView trimmed = TextRules::trimmedWhiteSpaceAndNewlines(text);
    const QList<QStringView> clusters = TextRules::graphemes(trimmed);
    if (clusters.size() <= max)
        return trimmed.toString();
    // max counts clusters but left() counts UTF-16 units, so the loop adds up unit lengths. A
    // character made of several units is never split.
    qsizetype headLength = 0;
    qsizetype lastSpace = -1;
    for (int i = 0; i < max; ++i) {
        if (clusters.at(i) == u" ")
            lastSpace = headLength;
        headLength += clusters.at(i).size();
    }
    const QString ellipsis = QStringLiteral("\u2026");
    if (lastSpace >= 0) {
        const QStringView before = TextRules::trimmedWhiteSpace(trimmed.left(lastSpace));
        if (!before.isEmpty())
            return before.toString() + ellipsis;
    }
    return TextRules::trimmedWhiteSpace(trimmed.left(headLength)).toString() + ellipsis;
}

// The last piece of a path is shown in full, with its parent returned apart; only other text is
// cut to labelBudget.
std::pair<QString, std::optional<QString>> displayComponents(const QString &text)
{
    if (looksLikePath(text))
        return splitPath(text);
    return {elide(text, labelBudget), std::nullopt};
}

// Drops a group title that the location repeats: under "shop", "shop:1.0" becomes "1.0" and
// "shop-api:1.0" becomes "api:1.0". The separator must follow, so "shopping:1.0" stays whole.
QString displayLocation(const QString &location, const QString &groupTitle)
{
    if (groupTitle.isEmpty())
        return location;
    if (location.startsWith(groupTitle + QLatin1Char(':')))
        return location.mid(groupTitle.size() + 1);
    if (location.startsWith(groupTitle + QLatin1Char('-')))
        return location.mid(groupTitle.size() + 1);
    return location;
}

// "%12" and "12" both give 12. An id that is no number gets the largest value and so sorts after
// the numbered ones.
int64_t paneIdNumeric(const QString &paneId)
{
    const QStringView rest = paneId.startsWith(QLatin1Char('%')) ? QStringView(paneId).mid(1) : QStringView(paneId);
    return TextRules::parseDecimal(rest).value_or(std::numeric_limits<int64_t>::max());
}

PaneRow row(const PaneEntry &entry)
{
    PaneRow row;
    const QString friendly = friendlyLabel(entry);
    auto [label, parentChip] = displayComponents(friendly);
    row.id = entry.paneId;
    row.label = std::move(label);
    // Keeps the name uncut, since label may be elided or reduced to the last piece of a path.
    row.fullLabel = friendly;
    row.parentChip = std::move(parentChip);
    row.isRunning = isRunning(entry);
    row.isStale = isStaleSession(entry.sessionName);
    row.statusCaption = row.isRunning ? QStringLiteral("running") : QStringLiteral("idle");
    row.agentKind = classifyKind(entry);
    row.modelLabel = modelChipLabel(entry);
    row.modelReason = entry.modelReason;
    // Built in full here, for example "api:1.0"; group shortens it later, once the title is known.
    row.paneLocation = (entry.windowName.isEmpty() ? entry.sessionName : entry.windowName) + QLatin1Char(':')
                       + QString::number(entry.windowIndex) + QLatin1Char('.') + QString::number(entry.paneIndex);
    row.role = resolveRole(entry);
    row.isManager = row.role == QStringLiteral("manager");
    row.crewId = entry.crewId;
    row.windowId = entry.windowId;
    row.windowKind = entry.windowKind;
    row.isTakeoverParked = isParked(entry);
    return row;
}

QList<PaneGroup> group(const std::vector<PaneEntry> &panes)
{
    // Filled in a pass of its own, because a parked pane can come before the live pane that makes
    // its home window count. Parked panes do not make a window live.
    QSet<QString> liveWindowIds;
    std::map<QString, QSet<QString>> teamsByProject;
    for (const PaneEntry &pane : panes) {
        if (!isParked(pane))
            liveWindowIds.insert(pane.windowId);
        if (pane.crewId)
            teamsByProject[projectKey(pane)].insert(*pane.crewId);
    }

    // Buckets by grouping key, in order of first appearance.
    QList<QString> keys;
    // Holds pointers into panes, which must stay unchanged during the call. QHash has no order of
    // its own, so keys records it.
    QHash<QString, QList<const PaneEntry *>> buckets;
    for (const PaneEntry &pane : panes) {
        // A parked pane returns to its home window only while a live pane is there; otherwise it
        // stays under its present window.
        const QString windowId = pane.takeoverHomeWindowId && liveWindowIds.contains(*pane.takeoverHomeWindowId)
                                     ? *pane.takeoverHomeWindowId
                                     : pane.windowId;
        // Without a window id, session and index identify the window, as in "window:dev:2".
        const QString key = windowId.isEmpty()
                                ? QStringLiteral("window:") + pane.sessionName + QLatin1Char(':')
                                      + QString::number(pane.windowIndex)
                                : QStringLiteral("window:") + windowId;
        auto it = buckets.find(key);
        // A key is added together with its bucket, which receives an entry at once, so
        // bucket.first() below always has one.
        if (it == buckets.end()) {
            keys.append(key);
            it = buckets.insert(key, {});
        }
        it->append(&pane);
    }

    QList<PaneGroup> groups;
    groups.reserve(keys.size());
    for (const QString &key : keys) {
        QList<const PaneEntry *> bucket = buckets.value(key);
        // The title comes from the first entry that is not parked, or the first of all when every
        // one is. This happens before the sort, so input order decides.
        const auto anchorIt = std::find_if(bucket.cbegin(), bucket.cend(), [](const PaneEntry *p) { return !isParked(*p); });
        const PaneEntry &anchor = anchorIt != bucket.cend() ? **anchorIt : *bucket.first();
        PaneGroup group;
        group.id = key;
        group.title = groupTitle(anchor, teamsByProject);
        // Managers come first, then lower ids; as numbers, %9 comes before %10. Text order settles
        // ids with equal numbers or none.
        std::stable_sort(bucket.begin(), bucket.end(), [](const PaneEntry *a, const PaneEntry *b) {
            const bool am = isManager(*a);
            const bool bm = isManager(*b);
            if (am != bm)
                return am;
            const int64_t an = paneIdNumeric(a->paneId);
            const int64_t bn = paneIdNumeric(b->paneId);
            if (an != bn)
                return an < bn;
            return TextRules::compareCodePoints(a->paneId, b->paneId) < 0;
        });
        for (const PaneEntry *pane : std::as_const(bucket)) {
            PaneRow r = row(*pane);
            if (!group.title.isEmpty())
                r.paneLocation = displayLocation(r.paneLocation, group.title);
            if (r.isRunning)
                ++group.runningCount;
            group.rows.append(std::move(r));
        }
        groups.append(std::move(group));
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Titles follow the collator's order without regard to case. Group ids are distinct, so equal
    // titles still get a fixed order.
    std::stable_sort(groups.begin(), groups.end(), [&collator](const PaneGroup &a, const PaneGroup &b) {
        const int order = collator.compare(a.title, b.title);
        if (order != 0)
            return order < 0;
        return TextRules::compareCodePoints(a.id, b.id) < 0;
    });
    return groups;
}

std::optional<QString> modelChipLabel(const PaneEntry &entry)
{
    if (entry.modelLabel) {
        const QString label = TextRules::trimmedWhiteSpaceAndNewlines(*entry.modelLabel).toString();
        if (!label.isEmpty()) {
            // Must run before the next test, which would discard this text for its "Unknown"
            // start.
            if (label == QLatin1String("Unknown (Cursor Auto)"))
                return QStringLiteral("Cursor Auto");
            if (!label.toLower().startsWith(QLatin1String("unknown")))
                return label;
        }
    }
    // Reached when the label is missing, blank or starts with "unknown"; the model id can still
    // give none.
    if (entry.model)
        return modelIdLabel(*entry.model);
    return std::nullopt;
}

// Builds a short name from an id: "claude-sonnet-4-5-123456" loses its first and last pieces and
// becomes "Sonnet 4.5", and "gpt-5.1-codex" becomes "GPT-5.1 Codex".
std::optional<QString> modelIdLabel(const QString &rawModelId)
{
    const QString trimmed = TextRules::trimmedWhiteSpaceAndNewlines(rawModelId).toString();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString s = trimmed.toLower();
    if (s == QLatin1String("unknown (cursor auto)"))
        return QStringLiteral("Cursor Auto");
    // These words name no particular model, so no chip is shown.
    if (s == QLatin1String("unknown") || s == QLatin1String("unavailable") || s == QLatin1String("default")
        || s == QLatin1String("auto"))
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[-._]"));
    QStringList pieces = s.split(separators, Qt::SkipEmptyParts);
    if (!pieces.isEmpty() && pieces.first() == QLatin1String("claude"))
        pieces.removeFirst();
    // A closing number of six or more digits is dropped so that it does not join the version; a
    // short one such as 5 stays.
    if (!pieces.isEmpty() && TextRules::graphemeCount(pieces.last()) >= 6 && TextRules::parseDecimal(pieces.last()))
        pieces.removeLast();
    // An id of "claude" alone has nothing left by now.
    if (pieces.isEmpty())
        return std::nullopt;
    const bool isGpt = pieces.first() == QLatin1String("gpt");
    QString label = isGpt ? QStringLiteral("GPT") : capitalized(pieces.first());
    qsizetype i = 1;
    QStringList version;
    // Takes the numbers that directly follow the first piece. From the first piece that is no
    // number, the rest become words, later numbers included.
    while (i < pieces.size() && TextRules::parseDecimal(pieces.at(i)))
        version.append(pieces.at(i++));
    QStringList words;
    for (; i < pieces.size(); ++i)
        words.append(capitalized(pieces.at(i)));
    if (!version.isEmpty())
        label += (isGpt ? QStringLiteral("-") : QStringLiteral(" ")) + version.join(QLatin1Char('.'));
    if (!words.isEmpty())
        label += QLatin1Char(' ') + words.join(QLatin1Char(' '));
    return label;
}

} // namespace PaneGrouping
