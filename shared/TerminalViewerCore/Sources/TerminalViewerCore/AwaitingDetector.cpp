#include "AwaitingDetector.h"

#include "TextRules.h"

#include <WireCore/StrictBase64.h>
#include <WireCore/StrictUtf8.h>

#include <nlohmann/json.hpp>

#include <QHash>
#include <QRegularExpression>
#include <QStringMatcher>

namespace {

// A marker pattern with the literal text every match starts with. Scanning
// jumps from one occurrence of that literal to the next and tries the pattern
// anchored there, which finds exactly the matches of a scan over the whole
// text while running the pattern only where a marker can start.
struct MarkerPattern {
    MarkerPattern(const char16_t *literal, const char *pattern)
        : prefix(QString::fromUtf16(literal)), matcher(prefix), regex(QString::fromLatin1(pattern))
    {
        regex.optimize();
    }
    QString prefix;
    QStringMatcher matcher;
    QRegularExpression regex;
};

struct MarkerPatterns {
    MarkerPattern awaiting{u"<<<LANTERN-AWAITING id=",
                           "<<<LANTERN-AWAITING id=([A-Za-z0-9_-]+) question_b64=([A-Za-z0-9+/=]+) "
                           "options_b64=([A-Za-z0-9+/=]+) style=([a-zA-Z0-9_-]+)>>>"};
    MarkerPattern resolved{u"<<<LANTERN-RESOLVED id=", "<<<LANTERN-RESOLVED id=([A-Za-z0-9_-]+)>>>"};
    MarkerPattern needsYou{u"<<<ZADI-RORIDE state=needs-you kind=",
                           "<<<ZADI-RORIDE state=needs-you kind=([a-z-]+) reason_b64=([A-Za-z0-9+/=]*) "
                           "id=([A-Za-z0-9_-]+)>>>"};
    MarkerPattern done{u"<<<ZADI-RORIDE state=done id=", "<<<ZADI-RORIDE state=done id=([A-Za-z0-9_-]+)>>>"};
};

const MarkerPatterns &patterns()
{
    static const MarkerPatterns shared;
    return shared;
}

AwaitingDetector::Match matchOf(const QRegularExpressionMatch &m)
{
    AwaitingDetector::Match out;
    out.location = m.capturedStart(0);
    const int groups = m.regularExpression().captureCount();
    out.groups.reserve(groups + 1);
    for (int i = 0; i <= groups; ++i)
        out.groups.append(m.hasCaptured(i) ? m.captured(i) : QString());
    return out;
}

QList<AwaitingDetector::Match> markerMatches(const MarkerPattern &pattern, const QString &text)
{
    QList<AwaitingDetector::Match> out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = pattern.matcher.indexIn(QStringView(text), from);
        if (at < 0)
            break;
        const QRegularExpressionMatch m =
            pattern.regex.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch()) {
            out.append(matchOf(m));
            from = m.capturedEnd(0);
        } else {
            from = at + 1;
        }
    }
    return out;
}

std::optional<QString> decodedText(const QString &base64)
{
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
    const nlohmann::json document = nlohmann::json::parse(utf8, nullptr, false);
    if (document.is_discarded() || !document.is_array())
        return std::nullopt;
    QList<ApprovalOption> options;
    options.reserve(qsizetype(document.size()));
    int64_t index = 0;
    for (const nlohmann::json &element : document) {
        ++index;
        if (!element.is_string())
            return std::nullopt;
        const QString text = QString::fromStdString(element.get<std::string>());
        ApprovalOption option;
        option.index = index;
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            option.label = text;
            option.value = text;
        } else {
            const QString left = TextRules::trimmedWhiteSpace(QStringView(text).left(colon)).toString();
            const QString right = TextRules::trimmedWhiteSpace(QStringView(text).mid(colon + 1)).toString();
            option.value = left.isEmpty() ? QString::number(index) : left;
            option.label = right.isEmpty() ? left : right;
        }
        options.append(std::move(option));
    }
    return options;
}

std::optional<AwaitingPrompt> findLanternAwaitingMarker(const QString &text)
{
    const QList<Match> awaiting = markerMatches(patterns().awaiting, text);
    if (awaiting.isEmpty())
        return std::nullopt;
    // The latest offset at which each id was resolved.
    QHash<QString, qsizetype> lastResolved;
    for (const Match &m : markerMatches(patterns().resolved, text)) {
        const QString id = m.groups.at(1).toLower();
        lastResolved[id] = std::max(lastResolved.value(id, -1), m.location);
    }
    for (auto it = awaiting.crbegin(); it != awaiting.crend(); ++it) {
        const Match &m = *it;
        const QString id = m.groups.at(1).toLower();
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

std::optional<AwaitingPrompt> findCrewSignalMarker(const QString &text)
{
    const QList<Match> needsYou = markerMatches(patterns().needsYou, text);
    if (needsYou.isEmpty())
        return std::nullopt;
    qsizetype lastDone = -1;
    for (const Match &m : markerMatches(patterns().done, text))
        lastDone = std::max(lastDone, m.location);
    const Match &latest = needsYou.last();
    if (latest.location < lastDone)
        return std::nullopt;
    const QString &kind = latest.groups.at(1);
    const QString &reason = latest.groups.at(2);
    AwaitingPrompt prompt;
    prompt.id = latest.groups.at(3).toLower();
    prompt.question = reason.isEmpty() ? QString() : decodedText(reason).value_or(QString());
    prompt.selectionStyle = ApprovalSelectionStyle::CrewSignal;
    prompt.crewSignalKind = crewSignalKinds().contains(kind) ? kind : QStringLiteral("question");
    return prompt;
}

std::optional<AwaitingPrompt> detect(const QString &text)
{
    if (auto prompt = findLanternAwaitingMarker(text))
        return prompt;
    return findCrewSignalMarker(text);
}

} // namespace AwaitingDetector
