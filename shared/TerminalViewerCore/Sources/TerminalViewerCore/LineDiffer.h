#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

// Turns successive full captures of a pane into appended or replaced lines, so
// a transcript can grow a scrollback instead of redrawing the screen. A new
// capture whose first lines repeat the last lines of the previous one appends
// what follows them (the longest such overlap wins); one without any overlap
// replaces the transcript. The transcript keeps at most maxLines lines.
//
// Linear time: the overlap is found by anchoring on the new capture's first
// line, with a prefix-function search once anchors stop paying off, never by
// trying every overlap length. The previous capture is kept as the last
// previousCaptureLimit lines (views into its own text) and a fingerprint of the
// lines above them, so a capture that extends a longer previous one is still
// recognised; only a capture longer than the limit that also dropped lines from
// its head is replaced rather than appended.
class LineDiffer {
public:
    struct Change {
        enum class Kind { Append, Replace, None };
        Kind kind = Kind::None;
        QStringList lines;  // the new lines (Append) or the whole transcript (Replace)
        qsizetype trimmedFromHead = 0;

        static Change append(QStringList newLines, qsizetype trimmedFromHead) { return {Kind::Append, std::move(newLines), trimmedFromHead}; }
        static Change replace(QStringList lines) { return {Kind::Replace, std::move(lines), 0}; }
        static Change none() { return {}; }
        bool operator==(const Change &) const = default;
    };

    static constexpr qsizetype previousCaptureLimit = 16384;

    // maxLines must be at least 1.
    explicit LineDiffer(qsizetype maxLines);

    Change apply(const QString &capture);
    void reset();

    qsizetype maxLines() const { return m_maxLines; }
    const QStringList &lines() const { return m_lines; }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

    bool operator==(const LineDiffer &other) const;

private:
    struct Fingerprint {
        size_t a = 0;
        size_t b = 0;
        bool operator==(const Fingerprint &) const = default;
    };
    static Fingerprint fingerprint(QStringView text);
    static qsizetype overlap(const QList<QStringView> &oldTail, const QList<QStringView> &fresh);
    void adopt(const QList<QStringView> &fresh);

    qsizetype m_maxLines;
    QStringList m_lines;
    // The previous capture: its text (normalised line ends, only the kept
    // part), views of its last lines, how many lines it had in all, and the
    // fingerprint of the text above the kept lines.
    QString m_previousText;
    QList<QStringView> m_previousTail;
    qsizetype m_previousCount = 0;
    Fingerprint m_previousHead;
};
