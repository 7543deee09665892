/*
 * Turns text with escape sequences into plain text or into styled runs, and locates the bundled
 * icon font. Styled conversion alternates between appending the stretch before a match in the
 * current style and letting the match change that style. Links come last: they are detected in
 * separately stripped text and laid over the runs, which works only because both routes produce
 * the same characters. The font lookup is independent of the rest.
 */
#include "AnsiParser.h"

#include "AnsiContrast.h"
#include "AnsiEscapeScanner.h"
#include "AnsiLinkDetector.h"

#include <QDir>
#include <QFileInfo>
#include <QVarLengthArray>

#include <limits>

namespace {

// The style carried from one escape sequence to the next within one call.
struct SgrState {
    // Empty means the caller's default foreground, so codes 0 and 39 need not know that colour.
    std::optional<AnsiThemedColor> color;
    bool bold = false;
    bool dim = false;
};

using CodeList = QVarLengthArray<long long, 16>;

// Appends the valid numbers between semicolons and leaves out empty or malformed tokens: "1;;31"
// gives 1 and 31. codes is never empty afterwards.
void readCodes(QStringView parameters, CodeList &codes)
{
    constexpr long long kMax = std::numeric_limits<long long>::max();
    qsizetype i = 0;
    const qsizetype size = parameters.size();
    while (i <= size) {
        qsizetype end = i;
        while (end < size && parameters.at(end) != u';')
            ++end;
        QStringView token = parameters.mid(i, end - i);
        if (!token.isEmpty()) {
            bool negative = false;
            if (token.front() == u'+' || token.front() == u'-') {
                negative = token.front() == u'-';
                token = token.mid(1);
            }
            bool ok = !token.isEmpty();
            long long value = 0;
            for (QChar c : token) {
                const int digit = c.unicode() - u'0';
                // Tested before multiplying, so value * 10 + digit can't exceed kMax; a number too
                // large is dropped, not clamped.
                if (digit < 0 || digit > 9 || value > (kMax - digit) / 10) {
                    ok = false;
                    break;
                }
                value = value * 10 + digit;
            }
            if (ok)
                codes.append(negative ? -value : value);
        }
        i = end + 1;
    }
    // ESC[m has no numbers and counts as a reset, the same as ESC[0m.
    if (codes.isEmpty())
        codes.append(0);
}

void interpret(QStringView sequence, SgrState &state, const AnsiPalette &palette, bool onDarkCanvas)
{
    // Only control sequences ending in m carry style; others, such as ESC[2K, have no effect. The
    // size test keeps at(1) and the mid() length in range.
    if (sequence.size() < 3 || sequence.back() != u'm' || sequence.at(1) != u'[')
        return;
    CodeList codes;
    readCodes(sequence.mid(2, sequence.size() - 3), codes);
    const qsizetype n = codes.size();
    qsizetype i = 0;
    while (i < n) {
        const long long code = codes[i];
        if (code == 0) {
            state = SgrState{};
        } else if (code == 1) {
            state.bold = true;
        } else if (code == 2) {
            state.dim = true;
        } else if (code == 22) {
            state.bold = false;
            state.dim = false;
        } else if (code == 39) {
            state.color.reset();
        } else if (code == 38 || code == 48) {
            // Colour introducers must consume their arguments, or these would run as codes: in
            // 48;2;1;2;3 the 1 and 2 would set bold and dim. Backgrounds are consumed without
            // effect. The length test guarantees that codes[i + 4] exists.
            if (i + 1 < n && codes[i + 1] == 2 && n - i >= 5) {
                if (code == 38) {
                    state.color = onDarkCanvas ? AnsiContrast::darkCanvasTrueColor(codes[i + 2], codes[i + 3], codes[i + 4])
                                               : AnsiContrast::themeAwareTrueColor(codes[i + 2], codes[i + 3], codes[i + 4]);
                }
                i += 5;
                continue;
            }
            if (i + 1 < n && codes[i + 1] == 5) {
                // Indexed colours are skipped and leave the current colour alone; i may pass n
                // here, which just ends the loop.
                i += 3;
                continue;
            }
        } else if (auto color = palette.colorForSGR(code)) {
            state.color = *color;
        }
        ++i;
    }
}

void appendRun(AnsiStyledText &out, QStringView stretch, const SgrState &state, const AnsiThemedColor &defaultForeground,
               const AnsiPalette &palette)
{
    AnsiRun run;
    // Taken before the append, so runs join without gaps and cover the whole text.
    run.start = out.text.size();
    run.length = stretch.size();
    run.bold = state.bold;
    // Dim hides the colour but does not erase it: after 31;2 the text is dim, and 22 brings the
    // red back.
    run.foreground = state.dim ? palette.dim : state.color.value_or(defaultForeground);
    out.text.append(stretch);
    out.runs.append(run);
}

} // namespace

namespace AnsiParser {

const QRegularExpression &escapeRegex()
{
    // stripAnsi() and attributedText() use AnsiEscapeScanner instead, so a change to this pattern
    // needs the same change there.
    static const QRegularExpression regex(QStringLiteral("\\x1B(?:\\[[0-9;]*[A-Za-z]|\\][^\\x07\\x1B]*(?:\\x07|\\x1B\\\\))"));
    return regex;
}

QString stripAnsi(const QString &text)
{
    const QStringView view(text);
    QString out;
    out.reserve(text.size());
    qsizetype cursor = 0;
    while (auto match = AnsiEscapeScanner::next(view, cursor)) {
        out.append(view.mid(cursor, match->start - cursor));
        cursor = match->end;
    }
    // A match spans at least three units, so cursor is 0 only when nothing matched.
    if (cursor == 0)
        return text;
    out.append(view.mid(cursor));
    return out;
}

QString normalizedLineEnds(const QString &text)
{
    if (!text.contains(u'\r'))
        return text;
    // A pair becomes one line feed and a lone carriage return vanishes: "a\r\nb\rc" turns into
    // "a\nbc".
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.remove(u'\r');
    return out;
}

QString plainText(const QString &text)
{
    // Same order as attributedText(): a carriage return inside a control sequence must go before
    // the scan, or the sequence would not match.
    return stripAnsi(normalizedLineEnds(text));
}

AnsiStyledText attributedText(const QString &input, const AnsiThemedColor &defaultForeground, const AnsiPalette &palette,
                              bool onDarkCanvas)
{
    const QString text = normalizedLineEnds(input);
    const QStringView view(text);
    AnsiStyledText out;
    out.text.reserve(text.size());
    SgrState state;
    qsizetype cursor = 0;
    while (auto match = AnsiEscapeScanner::next(view, cursor)) {
        if (match->start > cursor)
            appendRun(out, view.mid(cursor, match->start - cursor), state, defaultForeground, palette);
        interpret(view.mid(match->start, match->end - match->start), state, palette, onDarkCanvas);
        cursor = match->end;
    }
    if (cursor < view.size())
        appendRun(out, view.mid(cursor), state, defaultForeground, palette);
    return out;
}

AnsiStyledText attributedString(const QString &text, const AnsiThemedColor &defaultForeground, bool detectLinks,
                                bool onDarkCanvas)
{
    const AnsiPalette &palette = onDarkCanvas ? AnsiPalette::dark() : AnsiPalette::adaptive();
    AnsiStyledText styled = attributedText(text, defaultForeground, palette, onDarkCanvas);
    if (detectLinks)
        applyLinks(styled, plainText(text), AnsiThemedColor::plain(linkAccent));
    return styled;
}

void applyLinks(AnsiStyledText &styled, const QString &plain, const AnsiThemedColor &accentColor)
{
    if (!plain.contains(QStringLiteral("http"), Qt::CaseInsensitive))
        return;
    for (const AnsiLink &link : AnsiLinkDetector::detect(plain)) {
        const QString scheme = link.url.scheme().toLower();
        if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
            continue;
        const qsizetype end = link.start + link.length;
        if (link.start < 0 || link.length < 1 || end > styled.text.size())
            continue;
        // Split the runs at both ends of the link, then recolour those inside.
        QList<AnsiRun> runs;
        runs.reserve(styled.runs.size() + 2);
        for (const AnsiRun &run : std::as_const(styled.runs)) {
            const qsizetype runEnd = run.start + run.length;
            // Clamping keeps the cuts in ascending order: a run from 0 to 10 with a link from 4 to
            // 7 gives 0, 4, 7, 10, while a run from 8 to 10 gives 8, 8, 8, 10 and stays whole.
            const qsizetype cuts[] = {run.start, std::clamp(link.start, run.start, runEnd), std::clamp(end, run.start, runEnd),
                                      runEnd};
            for (int k = 0; k < 3; ++k) {
                if (cuts[k + 1] <= cuts[k])
                    continue;
                AnsiRun segment = run;
                segment.start = cuts[k];
                segment.length = cuts[k + 1] - cuts[k];
                if (k == 1)
                    segment.foreground = accentColor;
                runs.append(segment);
            }
        }
        // Replaced after the loop, so the next link splits the already divided runs.
        styled.runs = std::move(runs);
        styled.links.append(link);
    }
}

QList<long long> sgrCodes(QStringView parameters)
{
    CodeList codes;
    readCodes(parameters, codes);
    return QList<long long>(codes.begin(), codes.end());
}

QStringList bundledNerdFontCandidates(const QString &executableDir)
{
    const QString file = QString::fromLatin1(iconFontFileName);
    const QString bundle = QStringLiteral("AnsiCore_AnsiCore.bundle");
    // Order is priority, because resolveBundledNerdFontPath() takes the first usable file.
    QStringList candidates;
    // Installed beside the app (AppImage or prefix install), then in its own folder.
    const QString roots[] = {QDir::cleanPath(executableDir + QStringLiteral("/../share/vorlix-desktop")), executableDir};
    for (const QString &root : roots) {
        candidates << root + u'/' + bundle + u'/' + file << root + u'/' + bundle + QStringLiteral("/Contents/Resources/") + file
                   << root + u'/' + file;
    }
    // A build tree: the executable's folder and seven above it.
    QDir dir(executableDir);
    for (int level = 0; level < 8; ++level) {
        candidates << dir.filePath(bundle + u'/' + file);
        if (!dir.cdUp())
            break;
    }
#ifdef VORLIX_ANSICORE_RESOURCES_DIR
    // Comes last, so the build-time folder is used only if no other candidate works. The macro
    // must expand to a string literal.
    candidates << QStringLiteral(VORLIX_ANSICORE_RESOURCES_DIR "/") + file;
#endif
    return candidates;
}

QString resolveBundledNerdFontPath(const QString &executableDir)
{
    for (const QString &candidate : bundledNerdFontCandidates(executableDir)) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isReadable())
            return info.absoluteFilePath();
    }
    // An empty path tells the caller that no candidate is a readable file.
    return {};
}

} // namespace AnsiParser
