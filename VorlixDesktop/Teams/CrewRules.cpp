/*
 * Stateless checks, argument builders and comparisons for teams and groups. Text is trimmed before
 * it is judged, and user-visible length is counted in graphemes, while character checks and steps
 * go by code point so that surrogate pairs stay whole. Optional results carry the answer by their
 * presence: a label to show, an error key, or a pane to address.
 */
#include "CrewRules.h"

#include <TerminalViewerCore/PaneAgentKind.h>
#include <TerminalViewerCore/TextRules.h>


namespace {

QString trimmedLower(const QString &text)
{
    return TextRules::trimmedWhiteSpaceAndNewlines(text).toString().toLower();
}

} // namespace

namespace CrewRules {

bool isAgentKind(const std::optional<QString> &text)
{
    if (!text)
        return false;
    const QString value = trimmedLower(*text);
    QString first;
    // codePointAt sets this to the code units the character takes, and the loop advances by it.
    int length = 1;
    for (qsizetype i = 0; i < value.size(); i += length) {
        if (TextRules::isWhiteSpaceOrNewline(TextRules::codePointAt(value, i, &length))) {
            if (!first.isEmpty())
                break;
            continue;
        }
        first += QStringView(value).mid(i, length);
    }
    if (first.isEmpty())
        return false;
    // A path ending in a slash gives an empty component here, and text without a slash is taken
    // whole.
    const QString component = first.section(QLatin1Char('/'), -1);
    const auto kind = PaneAgentKinds::fromRaw(component);
    return kind && *kind != PaneAgentKind::Shell && *kind != PaneAgentKind::Unknown;
}

// Looser than isAgentKind: the whole text is compared and no list of kinds is consulted, so an
// unlisted word such as "foo" passes.
bool hasDaemonAgentKind(const std::optional<QString> &text)
{
    if (!text)
        return false;
    const QString value = trimmedLower(*text);
    return !value.isEmpty() && value != QLatin1String("shell") && value != QLatin1String("unknown");
}

std::optional<QString> displayableTaskLabel(const std::optional<QString> &task)
{
    if (!task)
        return std::nullopt;
    const QStringView trimmed = TextRules::trimmedWhiteSpaceAndNewlines(*task);
    if (trimmed.isEmpty() || trimmed.startsWith(QStringLiteral("\u2713 done:"))
        || trimmed.startsWith(QStringLiteral("\u2713 Pane ")))
        return std::nullopt;
    const QList<QStringView> characters = TextRules::graphemes(trimmed);
    if (characters.size() <= 120)
        return trimmed.toString();
    const QStringView last = characters.at(119);
    // The views point into the same text, so the cut falls at the end of the 120th grapheme. For
    // 130 emoji of two code units each, that one starts at offset 238 and ends at 240, and 240
    // units are kept.
    return trimmed.left(last.data() - trimmed.data() + last.size()).toString();
}

std::optional<QString> windowNameError(const QString &name)
{
    const QStringView trimmed = TextRules::trimmedWhiteSpaceAndNewlines(name);
    if (trimmed.isEmpty() || TextRules::graphemeCount(trimmed) > 40)
        return QStringLiteral("window.name.length_error");
    static const QString forbidden = QStringLiteral("()[]{}<>:.;'\"`$\\|&*?!#%");
    int length = 1;
    // The untrimmed name is scanned, so a trailing tab is refused although trimming removed it
    // from the length count. A name that is both too long and badly spelled reports the length.
    for (qsizetype i = 0; i < name.size(); i += length) {
        const char32_t c = TextRules::codePointAt(name, i, &length);
        // The ASCII test must come before the narrowing to 16 bits: U+10028 would otherwise become
        // 0x28 and be taken for "(".
        if ((c < 0x80 && forbidden.contains(QChar(char16_t(c)))) || QChar::category(c) == QChar::Other_Control)
            return QStringLiteral("window.name.characters_error");
    }
    return std::nullopt;
}

QString crewSizeCaptionKey(int workerCount)
{
    return workerCount == 1 ? QStringLiteral("crew.form.size_caption.one") : QStringLiteral("crew.form.size_caption.other");
}

QStringList agentGroupCreateArgs(int count, const QString &kind, const std::optional<QString> &name)
{
    QStringList args{QStringLiteral("agent-group"), QStringLiteral("create"), QStringLiteral("--count"),
                     QString::number(count), QStringLiteral("--model"), kind};
    if (name) {
        // A blank name is dropped together with its flag, so the tool never receives an empty
        // --name.
        const QString trimmed = TextRules::trimmedWhiteSpaceAndNewlines(*name).toString();
        if (!trimmed.isEmpty())
            args << QStringLiteral("--name") << trimmed;
    }
    return args;
}

QStringList addWorkersArgs(const QString &crewId, int count)
{
    return {QStringLiteral("crew"), QStringLiteral("add-worker"), QStringLiteral("--crew"), crewId,
            QStringLiteral("--count"), QString::number(count)};
}

std::optional<QString> groupTargetPane(const CrewInfo &group)
{
    std::optional<QString> firstAtHome;
    for (const CrewMember &member : group.members) {
        if (member.takeoverHomeWindowId)
            continue;
        if (member.role != QLatin1String("shell"))
            return member.paneId;
        // Only remembered, since a later member that is not a shell still wins: a shell followed
        // by an agent gives the agent's pane.
        if (!firstAtHome)
            firstAtHome = member.paneId;
    }
    return firstAtHome;
}

int finderCompare(const QString &a, const QString &b)
{
    // Runs of digits compare by value (without a collator's numeric mode,
    // which the C locale lacks), everything else case-folded.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            QStringView da = QStringView(a).mid(i, ei - i);
            QStringView db = QStringView(b).mid(j, ej - j);
            // Leading zeros go but one digit stays, so "000" becomes "0" and equals "0".
            while (da.size() > 1 && da.front() == u'0')
                da = da.mid(1);
            while (db.size() > 1 && db.front() == u'0')
                db = db.mid(1);
            // Without leading zeros the longer run is the larger number: "Team 2" sorts before
            // "Team 10" because one digit is fewer than two. No conversion to an integer is made,
            // so very long runs cannot overflow.
            if (da.size() != db.size())
                return da.size() < db.size() ? -1 : 1;
            if (const int order = da.compare(db); order != 0)
                return order < 0 ? -1 : 1;
            // Equal values may have different lengths, so each side skips its own run. "a07" and
            // "a7" therefore compare as 0, and a caller that needs a fixed order must break that
            // tie itself.
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a.at(i).toCaseFolded();
        const QChar cb = b.at(j).toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // All compared parts were equal, so the text with something left sorts later: "Team" comes
    // before "Team 2".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// Composing first makes "é" equal whether stored as one code point or as "e" with a combining
// accent. Case still counts.
int scalarCompare(const QString &a, const QString &b)
{
    return TextRules::compareCodePoints(a.normalized(QString::NormalizationForm_C),
                                        b.normalized(QString::NormalizationForm_C));
}

} // namespace CrewRules
