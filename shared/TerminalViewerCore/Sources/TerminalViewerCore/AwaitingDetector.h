#pragma once

#include "ApprovalOption.h"
#include "AwaitingPrompt.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QRegularExpression;

// Reads the markers with which agents announce, in their own pane output, that
// they wait for the user:
//   <<<LANTERN-AWAITING id=… question_b64=… options_b64=… style=…>>>
//   <<<LANTERN-RESOLVED id=…>>>
//   <<<ZADI-RORIDE state=needs-you kind=… reason_b64=… id=…>>>
//   <<<ZADI-RORIDE state=done id=…>>>
// Each marker is recognised by one exact, case-sensitive pattern; a marker
// that is malformed in any way (bad base64, bad UTF-8, options that are not a
// JSON array of strings, an unknown style) is skipped as a whole and the
// search goes on with the earlier ones. Pure; safe on any thread.
namespace AwaitingDetector {

// One match: where it starts (UTF-16 offset) and its groups, the whole match
// first; a group that took no part is "".
struct Match {
    qsizetype location = 0;
    QStringList groups;
    bool operator==(const Match &) const = default;
};

// The latest unresolved awaiting marker, else the current crew signal.
std::optional<AwaitingPrompt> detect(const QString &text);
std::optional<AwaitingPrompt> findLanternAwaitingMarker(const QString &text);
std::optional<AwaitingPrompt> findCrewSignalMarker(const QString &text);

// Every match of the pattern over the whole text, in order.
QList<Match> regexMatches(const QRegularExpression &regex, const QString &text);

// The options document: a JSON array of strings, each "value: label" (split at
// the first colon, both sides trimmed), or a bare text used as both. None for
// anything else.
std::optional<QList<ApprovalOption>> parseOptions(const QString &json);

// The crew signal kinds reported as they are; any other kind reads "question".
const QStringList &crewSignalKinds();

} // namespace AwaitingDetector
