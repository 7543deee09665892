#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// Repairs an agent pane's captured scroll-back: the agent's interface breaks
// long paragraphs at the terminal's width and indents the continuation lines
// by two spaces, and the capture may pad every line to the full width. The
// joiner decides which breaks are such soft wraps and joins those lines back
// into one, leaving escape sequences intact. It knows the interface's markers:
// "⏺ " starts an assistant block, "❯ " a user-input block, "⎿" tool output;
// fences, tables, box drawing, rules and list items are never joined.
// Positions count characters (grapheme clusters); widths count terminal columns.
//
// The work is linear in the length of the text, whatever it holds (escape
// sequences that never end, paragraphs of any length), so it can take a
// whole scroll-back. Pure and reentrant: it may run on any thread.
class HistoryHardWrapJoiner {
public:
    enum class BlockKind { assistant, input };

    // A text split into grapheme clusters. Where an escape sequence starting
    // at a character ends is found in constant time (the next terminator of
    // each kind is tabulated once, on first use). A text whose every code
    // unit is a cluster of its own whatever surrounds it (most terminal
    // text: ASCII, Latin-1, symbols, box drawing, CJK ideographs) is indexed
    // by code unit, without segmenting it.
    class Characters {
    public:
        Characters() = default;
        explicit Characters(const QString &text);

        int size() const { return m_unitClusters ? int(m_text.size()) : int(m_bounds.size()) - 1; }
        bool empty() const { return size() <= 0; }
        QStringView at(int i) const;
        QStringView operator[](int i) const { return at(i); }
        // Characters [from, to) as one string.
        QString mid(int from, int to) const;
        // Whether character i is the single unit `unit`.
        bool is(int i, char16_t unit) const;
        char32_t firstScalar(int i) const;
        std::optional<int> escapeEnd(int at) const;

    private:
        void buildIndex() const;

        qsizetype bound(int i) const { return m_unitClusters ? qsizetype(i) : m_bounds[size_t(i)]; }

        QString m_text;
        bool m_unitClusters = false;  // each code unit is one cluster: m_bounds stays empty
        std::vector<qsizetype> m_bounds{0};
        // Per position, the first character at or after it that ends a
        // control sequence, that is a BEL, and that is an ESC followed by
        // "\"; size() when there is none.
        mutable std::vector<int> m_nextFinal;
        mutable std::vector<int> m_nextBel;
        mutable std::vector<int> m_nextStringTerminator;
        mutable bool m_indexed = false;
    };

    struct Line {
        QString raw;
        QString visible;  // raw without escape sequences
        QString trimmed;  // visible without trailing spaces, no-break spaces and tabs
        int gutter = 0;   // leading spaces of trimmed
        QString text;     // trimmed without its opener or its gutter
        std::optional<BlockKind> opener;
        bool isBlank = true;
        int rawWidth = 0;
        int textWidth = 0;

        explicit Line(const QString &raw);
    };

    struct Join {
        int first = 0;
        int second = 0;
        bool operator==(const Join &) const = default;
    };

    static QString joinText(const QString &text);
    static QList<Join> decideJoins(const QList<QString> &lines);

    static QString stripEscapes(const QString &text);
    // The position just past the escape sequence starting at `at` (an ESC).
    static std::optional<int> escapeEnd(int at, const Characters &characters);
    // Where an escape sequence that ends just before `end` starts (looking
    // back at most 64 characters for the nearest ESC).
    static std::optional<int> escapeStart(int end, const Characters &characters);
    static int displayWidth(QStringView text);
    static bool isProtected(const QString &text);
    // Trailing spaces and no-break spaces removed, even between trailing
    // escape sequences, which stay in their order.
    static QString stripTrailingPadding(const QString &text);
    // Up to `count` leading spaces removed; escape sequences among them kept.
    static QString stripLeadingSpaces(const QString &text, int count);

    static Characters characters(const QString &text) { return Characters(text); }

    static const QString boxDrawing;
    static const QString terminalEnd;
};
