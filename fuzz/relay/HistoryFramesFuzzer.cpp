// A pane's conversation history as the relay streams it: event-stream lines,
// each "data:" line a frame whose turns hold content blocks, read as the
// snapshot fetch reads them (the first conversation-history frame wins).
#include <RelayClientCore/EventStreamLineSplitter.h>
#include <RelayClientCore/HistoryFrame.h>

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    EventStreamLineSplitter splitter;
    QStringList lines = splitter.feed(body);
    lines += splitter.finish();
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("data:")))
            continue;
        const auto json = JsonReader::parseObject(line.mid(5).toUtf8());
        if (!json)
            continue;
        JsonReader reader(*json);
        const auto frame = readHistoryFrame(reader);
        if (frame && reader.ok() && frame->type == QLatin1String("conversation-history"))
            break;
    }
    return 0;
}
