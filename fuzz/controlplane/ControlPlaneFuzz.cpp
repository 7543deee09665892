// Arbitrary bytes from the daemon's socket: the line splitter, the reply head
// and data readers, the watch and agent-history event readers and the pane
// list reader.

#include <ControlPlaneCore/ClaudeHistoryStreamEvent.h>
#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/ControlPlaneError.h>
#include <ControlPlaneCore/FrameHead.h>
#include <ControlPlaneCore/JSONValue.h>
#include <ControlPlaneCore/LineAccumulator.h>
#include <ControlPlaneCore/PaneEntry.h>
#include <ControlPlaneCore/RecordJson.h>
#include <ControlPlaneCore/UnaryResponse.h>
#include <ControlPlaneCore/WatchEvent.h>

#include <cstddef>
#include <cstdint>

namespace {

const QString kId = QStringLiteral("0E6A9C2B-1C1D-4F7B-9E55-6B1D2E3F4A5B");

void readLine(const QByteArray &line)
{
    nlohmann::json json = nlohmann::json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    if (json.is_discarded())
        return;
    (void)FrameHead::read(json);
    QString error;
    (void)WatchEvent::fromEventLine(json, &error);
    (void)ClaudeHistoryStreamEvent::fromJson(json, &error);
    (void)RecordJson::readArray<PaneEntry>(json, &error);
    try {
        const JSONValue value = JSONValue::fromJson(json);
        (void)(value == value);
        (void)value.toJson();
    } catch (const std::exception &) {
    }
    if (auto response = UnaryResponse::parse(std::move(json), kId)) {
        if (!response->error) {
            try {
                (void)ControlPlaneClient::readPaneList(response->data);
            } catch (const ControlPlaneError &) {
            }
            try {
                (void)ControlPlaneClient::readCatalog(response->data);
            } catch (const ControlPlaneError &) {
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the size of the reads the bytes arrive in.
    const size_t chunk = size_t(data[0] % 64) + 1;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const size_t length = size - 1;

    LineAccumulator accumulator(4096);
    for (size_t at = 0; at < length; at += chunk) {
        const size_t n = std::min(chunk, length - at);
        for (const QByteArray &line : accumulator.push(QByteArrayView(bytes + at, qsizetype(n))))
            readLine(line);
        if (accumulator.overflowed())
            break;
    }
    // The whole input as one line too.
    readLine(QByteArray(bytes, qsizetype(length)));
    return 0;
}
