// Arbitrary pane text as the daemon captures it: the escape scanner, the SGR
// conversion on both canvases and the link detector. Besides not crashing,
// the runs must tile the shown text, the shown text must be the plain text,
// links must lie inside it, and the scanner must remove exactly what the
// escape pattern matches.

#include <AnsiCore/AnsiParser.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkStyled(const AnsiStyledText &styled, const QString &plain)
{
    check(styled.text == plain);
    qsizetype at = 0;
    for (const AnsiRun &run : styled.runs) {
        check(run.start == at && run.length > 0);
        at += run.length;
    }
    check(at == styled.text.size());
    for (const AnsiLink &link : styled.links)
        check(link.start >= 0 && link.length > 0 && link.start + link.length <= styled.text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString plain = AnsiParser::plainText(text);
    const AnsiThemedColor foreground = AnsiThemedColor::plain(AnsiRgb::grey(0.5));
    checkStyled(AnsiParser::attributedString(text, foreground, true, false), plain);
    checkStyled(AnsiParser::attributedString(text, foreground, true, true), plain);

    QString viaPattern = text;
    viaPattern.remove(AnsiParser::escapeRegex());
    check(AnsiParser::stripAnsi(text) == viaPattern);
    return 0;
}
