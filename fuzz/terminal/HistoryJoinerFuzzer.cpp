// The history joiner over arbitrary captured text: it never fails, only ever
// removes padding and line breaks (every other visible character survives in
// order), and a text without block markers comes back unchanged. Markers are
// looked for as the joiner sees them: in each line without its escape
// sequences (a coloured marker is still one).
#include <LiveTerminalCore/HistoryHardWrapJoiner.h>

#include <cstddef>
#include <cstdint>

namespace {

QString withoutSpacesAndBreaks(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QChar(0x00a0))
            out += c;
    }
    return out;
}

bool hasBlockMarker(const QString &text)
{
    const QString separator = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    for (const QString &line : text.split(separator)) {
        const QString visible = HistoryHardWrapJoiner::stripEscapes(line);
        if (visible.contains(QStringLiteral("\u23fa ")) || visible.contains(QStringLiteral("\u276f ")))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString joined = HistoryHardWrapJoiner::joinText(text);
    if (withoutSpacesAndBreaks(joined) != withoutSpacesAndBreaks(text))
        __builtin_trap();
    if (!hasBlockMarker(text) && joined != text)
        __builtin_trap();
    return 0;
}
