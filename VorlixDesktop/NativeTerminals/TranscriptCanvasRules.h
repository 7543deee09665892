#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The arithmetic of the transcript canvas: rule lines, the pin threshold, and
// the head trims that keep its text in step with the pane model's transcript.
namespace TranscriptCanvasRules {

// The lines the canvas keeps in its paused backlog: the pane model's own cap.
inline constexpr qsizetype backlogCap = 500;

// A non-empty line of only horizontal rule characters and spaces: drawn
// clipped at the edge instead of wrapped.
bool isRuleLine(const QString &plain);

// The distance from the bottom (in pixels) within which the canvas counts as
// following the output: three lines of text, at least 24.
double pinThreshold(double fontSize);
bool isAtBottom(double contentHeight, double contentY, double viewHeight, double fontSize);

// The last `cap` lines of current followed by appending.
QStringList cappedBacklog(const QStringList &current, const QStringList &appending, qsizetype cap = backlogCap);

// A deletion at the head of the text: how many characters and lines.
struct TrimPlan {
    qsizetype length = 0;
    qsizetype lines = 0;
    bool operator==(const TrimPlan &) const = default;
};
// Removing `trimmed` lines from displayed lines of the given lengths (each
// with its line feed), limited to the text's length; none when nothing goes.
std::optional<TrimPlan> planTrim(qsizetype trimmed, const QList<qsizetype> &lineLengths, qsizetype storageLength);

// A range clamped into a text of `storageLength` characters.
struct ClampedRange {
    qsizetype location = 0;
    qsizetype length = 0;
    bool changed = false;
};
ClampedRange clampRange(qsizetype location, qsizetype length, qsizetype storageLength);

} // namespace TranscriptCanvasRules
