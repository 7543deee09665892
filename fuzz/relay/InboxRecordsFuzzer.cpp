// Inbox thread, message, reply and notification readers over arbitrary JSON.
#include <RelayClientCore/InboxMessage.h>
#include <RelayClientCore/InboxReplyResponse.h>
#include <RelayClientCore/InboxThread.h>
#include <RelayClientCore/NotificationsEnvelope.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

// Parses the input once and gives the value to the inbox readers, each with a JsonReader of its
// own so that one reader's errors cannot show up in another's ok(). An array is tried as a list of
// threads and of messages and goes no further; an object passes through the single-record readers
// in turn. Input that does not parse, or is a bare number or string, ends the run quietly, while a
// broken promise traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto value = JsonReader::parse(text);
    if (!value)
        return 0;
    if (value->is_array()) {
        // A list that fails to read is an accepted outcome, so the error text is not checked.
        QString error;
        (void)JsonReader::readArray<InboxThread>(*value, readInboxThread, &error);
        (void)JsonReader::readArray<InboxMessage>(*value, readInboxMessage, &error);
        return 0;
    }
    if (!value->is_object())
        return 0;
    {
        JsonReader r(*value);
        auto m = readInboxMessage(r);
        // A message read without error always has what it promises.
        if (m && !r.ok())
            __builtin_trap();
        if (m && m->payload && m->payload->decision) {
            const auto &d = *m->payload->decision;
            // The question is trimmed first, so one made only of spaces, such as "  ", traps like
            // an empty one.
            if (d.options.isEmpty() || d.question.trimmed().isEmpty())
                __builtin_trap();
        }
    }
    {
        JsonReader r(*value);
        (void)readInboxThread(r);
    }
    {
        JsonReader r(*value);
        (void)readInboxReplyResponse(r);
    }
    {
        JsonReader r(*value);
        (void)readNotificationsEnvelope(r);
    }
    {
        JsonReader r(*value);
        auto n = readPlatformNotification(r);
        if (n && n->file) {
            // A file payload written and read again is the same payload.
            const auto again = JsonReader::parseObject(n->file->toJson());
            if (!again)
                __builtin_trap();
            JsonReader fr(*again);
            auto back = readFileNotificationPayload(fr);
            if (!back || !(*back == *n->file))
                __builtin_trap();
        }
    }
    return 0;
}
