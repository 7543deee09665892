// Captured pane text as agents and terminals print it: the marker reader, the
// options grammar, the input box stripper and the line differ, with their
// invariants checked.
#include <TerminalViewerCore/AgentInputChrome.h>
#include <TerminalViewerCore/AwaitingDetector.h>
#include <TerminalViewerCore/LineDiffer.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const auto prompt = AwaitingDetector::detect(text)) {
        // A prompt's id is what the marker carried, in lower case.
        if (prompt->id.isEmpty() || prompt->id != prompt->id.toLower())
            __builtin_trap();
        for (qsizetype i = 0; i < prompt->options.size(); ++i) {
            if (prompt->options.at(i).index != i + 1)
                __builtin_trap();
        }
    }
    (void)AwaitingDetector::parseOptions(text);

    // Stripping only ever removes a block at the end.
    const QString stripped = AgentInputChrome::stripped(text);
    if (stripped != text) {
        QString normalized = text;
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        normalized.remove(QLatin1Char('\r'));
        const QString kept = stripped.endsWith(QLatin1Char('\n')) ? stripped.chopped(1) : stripped;
        if (!normalized.startsWith(kept))
            __builtin_trap();
    }

    // Each line of the input as one capture after another.
    LineDiffer differ(7);
    for (const QString &capture : text.split(QLatin1Char('\x01'))) {
        const LineDiffer::Change change = differ.apply(capture);
        if (differ.lines().size() > 7 || change.trimmedFromHead < 0)
            __builtin_trap();
    }
    return 0;
}
