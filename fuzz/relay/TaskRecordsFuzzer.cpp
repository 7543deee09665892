// Task feed, detail and history readers over arbitrary JSON.
#include <RelayClientCore/RelayTaskEventsEnvelope.h>
#include <RelayClientCore/RelayTasksEnvelope.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

// Parses the input once and sends an array to the task list reader, an object to the envelope
// readers and then to the single task and event readers. The envelopes may fail to read, but a
// task or an event must come out of whatever object arrives, even {}, and survive being written
// and read again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto value = JsonReader::parse(text);
    if (!value)
        return 0;
    if (value->is_array()) {
        (void)JsonReader::readArray<RelayTaskItem>(*value, readRelayTaskItem);
        return 0;
    }
    if (!value->is_object())
        return 0;
    {
        JsonReader r(*value);
        (void)readRelayTasksEnvelope(r);
    }
    {
        JsonReader r(*value);
        (void)readRelayTaskEventsEnvelope(r);
    }
    {
        // A task object always reads, and reads back the same after writing.
        JsonReader r(*value);
        auto task = readRelayTaskItem(r);
        if (!task || !r.ok())
            __builtin_trap();
        const nlohmann::json encoded = task->toJson();
        JsonReader again(encoded);
        auto back = readRelayTaskItem(again);
        // Compares the records, not the JSON, so input keys that the reader ignores do not count
        // as a difference.
        if (!back || !(*back == *task))
            __builtin_trap();
    }
    {
        JsonReader r(*value);
        auto event = readRelayTaskEvent(r);
        // Only a missing event traps here; unlike for the task, ok() is not consulted.
        if (!event)
            __builtin_trap();
        const nlohmann::json encoded = event->toJson();
        JsonReader again(encoded);
        auto back = readRelayTaskEvent(again);
        if (!back || !(*back == *event))
            __builtin_trap();
    }
    return 0;
}
