// The history joiner over arbitrary captured text: it never fails, only ever
// removes padding and line breaks (every other visible character survives in
// order), and a text without block markers comes back unchanged.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString joined = HistoryHardWrapJoiner::joinText(text);
    if (withoutSpacesAndBreaks(joined) != withoutSpacesAndBreaks(text))
        __builtin_trap();
    if (!text.contains(QStringLiteral("\u23fa ")) && !text.contains(QStringLiteral("\u276f ")) && joined != text)
        __builtin_trap();
    return 0;
}
