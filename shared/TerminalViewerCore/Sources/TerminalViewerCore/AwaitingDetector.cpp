/*
 * Finds the prompt a pane waits on by looking for two families of markers in its text. One pass
 * gathers candidate offsets for each kind of marker, the patterns then run only at those offsets,
 * and the matches are judged by their position, later ones first. An awaiting marker that is
 * unresolved and decodes completely wins over a crew signal, which is considered only when there
 * is no such marker. Offsets are valid only for the text they were gathered from, so both steps
 * must get the same string.
 */
#include "AwaitingDetector.h"

#include "MarkerOpeningScan.h"
#include "TextRules.h"

#include <WireCore/StrictBase64.h>
#include <WireCore/StrictUtf8.h>

#include <nlohmann/json.hpp>

#include <QHash>
#include <QRegularExpression>


namespace {

// The four marker patterns, each with the word that follows "<<<" in every
// one of its matches.
struct MarkerPattern {
    // The word must be the literal text that follows "<<<" in the pattern. markerStarts() filters
    // by it, so a word that disagrees with its pattern would silently hide matches.
    MarkerPattern(const char16_t *word, const char *pattern)
        : word(QString::fromUtf16(word)), regex(QString::fromLatin1(pattern))
    {
        // Compiles the pattern while the shared set is built instead of at its first match.
        regex.optimize();
    }
    QString word;
    QRegularExpression regex;
};

struct MarkerPatterns {
    MarkerPattern awaiting{u"LANTERN-AWAITING id=",
                           "<<<LANTERN-AWAITING id=([A-Za-z0-9_-]+) question_b64=([A-Za-z0-9+/=]+) "
                           "options_b64=([A-Za-z0-9+/=]+) style=([a-zA-Z0-9_-]+)>>>"};
    MarkerPattern resolved{u"LANTERN-RESOLVED id=", "<<<LANTERN-RESOLVED id=([A-Za-z0-9_-]+)>>>"};
    MarkerPattern needsYou{u"ZADI-RORIDE state=needs-you kind=",
                           "<<<ZADI-RORIDE state=needs-you kind=([a-z-]+) reason_b64=([A-Za-z0-9+/=]*) "
                           "id=([A-Za-z0-9_-]+)>>>"};
    MarkerPattern done{u"ZADI-RORIDE state=done id=", "<<<ZADI-RORIDE state=done id=([A-Za-z0-9_-]+)>>>"};
};

const MarkerPatterns &patterns()
{
    // Built once, on first use; the language makes this initialisation safe when several threads
    // arrive together.
    static const MarkerPatterns shared;
    return shared;
}

// Where each kind of marker may start. One pass over the text finds each run
// of three or more "<" and looks at the word after it; the patterns then run
// only there, anchored at the run's last three. This finds
// exactly the matches of each pattern run over the whole text, since no match
// holds a "<" past its opening three.
struct MarkerStarts {
    QList<qsizetype> awaiting;
    QList<qsizetype> resolved;
    QList<qsizetype> needsYou;
    QList<qsizetype> done;
};

MarkerStarts markerStarts(QStringView text)
{
    MarkerStarts starts;
    const MarkerPatterns &all = patterns();
    const qsizetype size = text.size();
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = MarkerOpeningScan::find(text, from);
        if (at < 0)
            break;
        // Takes in the whole run, since only its last three "<" can stand directly before the
        // word. For "<<<<<LANTERN-" found at 0, end becomes 5 and the start is 2.
        qsizetype end = at + 3;
        while (end < size && text.at(end) == u'<')
            ++end;
        from = end;
        const QStringView rest = text.mid(end);
        const qsizetype start = end - 3;
        // The word only nominates an offset; whether the rest of the marker is well formed is left
        // to the pattern.
        if (rest.startsWith(QLatin1String("LANTERN-"))) {
            if (rest.startsWith(all.awaiting.word))
                starts.awaiting.append(start);
            else if (rest.startsWith(all.resolved.word))
                starts.resolved.append(start);
        } else if (rest.startsWith(QLatin1String("ZADI-RORIDE state="))) {
            if (rest.startsWith(all.needsYou.word))
                starts.needsYou.append(start);
            else if (rest.startsWith(all.done.word))
                starts.done.append(start);
        }
    }
    return starts;
}

AwaitingDetector::Match matchOf(const QRegularExpressionMatch &m)
{
    AwaitingDetector::Match out;
    out.location = m.capturedStart(0);
    // captureCount() leaves out the whole match, hence the extra place and the inclusive loop.
    // Every group gets an entry, so callers may index any group of their pattern without a check.
    const int groups = m.regularExpression().captureCount();
    out.groups.reserve(groups + 1);
    for (int i = 0; i <= groups; ++i)
        out.groups.append(m.hasCaptured(i) ? m.captured(i) : QString());
    return out;
}

QList<AwaitingDetector::Match> markerMatches(const MarkerPattern &pattern, const QList<qsizetype> &starts,
                                             const QString &text)
{
    QList<AwaitingDetector::Match> out;
    // Starts come in ascending order and so do the matches; the callers rely on that to find the
    // latest one.
    for (const qsizetype at : starts) {
        // Anchoring keeps a malformed marker from matching further on, which would report a later
        // marker once for each broken one before it.
        const QRegularExpressionMatch m =
            pattern.regex.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch())
            out.append(matchOf(m));
    }
    return out;
}

std::optional<QString> decodedText(const QString &base64)
{
    // Bad base64 and bad UTF-8 both end as nullopt, so a caller cannot tell them apart, but it can
    // tell either from a text that is validly empty.
    const auto bytes = strictBase64(base64);
    if (!bytes)
        return std::nullopt;
    return strictUtf8(*bytes);
}

} // namespace

namespace AwaitingDetector {

const QStringList &crewSignalKinds()
{
    static const QStringList kinds{QStringLiteral("approval"), QStringLiteral("review"), QStringLiteral("question"),
                                   QStringLiteral("go-ahead")};
    return kinds;
}

// Searches unanchored and without the word filter, so it suits patterns of any shape, not just the
// markers.
QList<Match> regexMatches(const QRegularExpression &regex, const QString &text)
{
    QList<Match> out;
    QRegularExpressionMatchIterator it = regex.globalMatch(text);
    while (it.hasNext())
        out.append(matchOf(it.next()));
    return out;
}

std::optional<QList<ApprovalOption>> parseOptions(const QString &json)
{
    const std::string utf8 = json.toStdString();
    // With exceptions turned off, a syntax error yields a discarded value, which the next check
    // turns into nullopt.
    const nlohmann::json document = nlohmann::json::parse(utf8, nullptr, false);
    if (document.is_discarded() || !document.is_array())
        return std::nullopt;
    QList<ApprovalOption> options;
    options.reserve(qsizetype(document.size()));
    int64_t index = 0;
    for (const nlohmann::json &element : document) {
        // Positions count from 1, and the number also stands in for a missing value below.
        ++index;
        if (!element.is_string())
            return std::nullopt;
        const QString text = QString::fromStdString(element.get<std::string>());
        ApprovalOption option;
        option.index = index;
        // Only the first colon splits: "a: b: c" gives value "a" and label "b: c".
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            option.label = text;
            option.value = text;
        } else {
            const QString left = TextRules::trimmedWhiteSpace(QStringView(text).left(colon)).toString();
            const QString right = TextRules::trimmedWhiteSpace(QStringView(text).mid(colon + 1)).toString();
            // An empty side is filled in: as third element, ": Skip" gives value "3" and label
            // "Skip", while "yes:" gives "yes" for both. A lone ":" gets its position as value and
            // an empty label.
            option.value = left.isEmpty() ? QString::number(index) : left;
            option.label = right.isEmpty() ? left : right;
        }
        options.append(std::move(option));
    }
    return options;
}

namespace {

std::optional<AwaitingPrompt> lanternMarker(const QString &text, const MarkerStarts &starts)
{
    const QList<Match> awaiting = markerMatches(patterns().awaiting, starts.awaiting, text);
    if (awaiting.isEmpty())
        return std::nullopt;
    // The latest offset at which each id was resolved.
    QHash<QString, qsizetype> lastResolved;
    for (const Match &m : markerMatches(patterns().resolved, starts.resolved, text)) {
        // Ids are lowered on both sides, so a resolution for "AB1" also settles a marker with id
        // "ab1".
        const QString id = m.groups.at(1).toLower();
        lastResolved[id] = std::max(lastResolved.value(id, -1), m.location);
    }
    // Walks from the latest marker back; each failed check moves on to the one before, so a broken
    // marker does not hide an older open one.
    for (auto it = awaiting.crbegin(); it != awaiting.crend(); ++it) {
        const Match &m = *it;
        const QString id = m.groups.at(1).toLower();
        // Only a later resolution closes a marker. With an awaiting marker at 100, a resolution at
        // 50 leaves it open and one at 150 closes it; the default -1 never closes anything.
        if (lastResolved.value(id, -1) > m.location)
            continue;
        const auto style = ApprovalSelectionStyles::fromRaw(m.groups.at(4));
        if (!style)
            continue;
        const auto question = decodedText(m.groups.at(2));
        if (!question)
            continue;
        const auto optionsText = decodedText(m.groups.at(3));
        if (!optionsText)
            continue;
        auto options = parseOptions(*optionsText);
        if (!options)
            continue;
        return AwaitingPrompt{id, *question, std::move(*options), *style, std::nullopt};
    }
    return std::nullopt;
}

std::optional<AwaitingPrompt> crewSignalMarker(const QString &text, const MarkerStarts &starts)
{
    const QList<Match> needsYou = markerMatches(patterns().needsYou, starts.needsYou, text);
    if (needsYou.isEmpty())
        return std::nullopt;
    // Ids are not compared here: the latest done marker ends every signal before it, whichever id
    // it carries.
    qsizetype lastDone = -1;
    for (const Match &m : markerMatches(patterns().done, starts.done, text))
        lastDone = std::max(lastDone, m.location);
    // Only the last signal counts. If it is done, earlier ones are not tried, as they lie before
    // the same done marker.
    const Match &latest = needsYou.last();
    if (latest.location < lastDone)
        return std::nullopt;
    const QString &kind = latest.groups.at(1);
    const QString &reason = latest.groups.at(2);
    AwaitingPrompt prompt;
    prompt.id = latest.groups.at(3).toLower();
    // Unlike an awaiting marker, a signal whose reason is empty or does not decode is still
    // reported, with an empty question.
    prompt.question = reason.isEmpty() ? QString() : decodedText(reason).value_or(QString());
    prompt.selectionStyle = ApprovalSelectionStyle::CrewSignal;
    prompt.crewSignalKind = crewSignalKinds().contains(kind) ? kind : QStringLiteral("question");
    return prompt;
}

} // namespace

std::optional<AwaitingPrompt> findLanternAwaitingMarker(const QString &text)
{
    return lanternMarker(text, markerStarts(text));
}

std::optional<AwaitingPrompt> findCrewSignalMarker(const QString &text)
{
    return crewSignalMarker(text, markerStarts(text));
}

std::optional<AwaitingPrompt> detect(const QString &text)
{
    // One scan serves both searches, so the text is not walked twice when there is no open
    // awaiting marker.
    const MarkerStarts starts = markerStarts(text);
    if (auto prompt = lanternMarker(text, starts))
        return prompt;
    return crewSignalMarker(text, starts);
}

} // namespace AwaitingDetector
