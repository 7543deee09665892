// The event-stream line splitter and the Inbox change-stream reader: the body
// fed in arbitrary chunks gives the same lines as fed whole, and no line holds
// a line end.
#include <RelayClientCore/EventStreamLineSplitter.h>
#include <RelayClientCore/InboxChangeStream.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the chunk size; a small line limit reaches the overflow path.
    const qsizetype chunk = qsizetype(data[0] % 17) + 1;
    const QByteArray body(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const qsizetype limit = (data[0] & 0x80) ? 64 : EventStreamLineSplitter::kDefaultMaxLineBytes;

    EventStreamLineSplitter whole(limit);
    QStringList expected = whole.feed(body);
    expected += whole.finish();

    EventStreamLineSplitter pieces(limit);
    QStringList got;
    for (qsizetype i = 0; i < body.size(); i += chunk)
        got += pieces.feed(body.mid(i, chunk));
    got += pieces.finish();

    if (whole.overflowed() != pieces.overflowed())
        __builtin_trap();
    if (!whole.overflowed() && got != expected)
        __builtin_trap();

    QString eventName;
    int changes = 0;
    for (const QString &line : got) {
        if (line.isEmpty() || line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            __builtin_trap();
        if (InboxChangeStream::takeLine(eventName, line))
            ++changes;
    }
    if (changes > got.size())
        __builtin_trap();
    return 0;
}
