// The daemon's unary replies and history records over arbitrary JSON: the
// value is read as the "data" of every reply type the app asks for, as the
// client reads it. A reply either reads or fails with a protocol error, and a
// record that reads writes out as JSON that reads back to itself.
#include <ControlPlaneCore/AgentConfigEntry.h>
#include <ControlPlaneCore/AssignmentRow.h>
#include <ControlPlaneCore/AttachInfoResult.h>
#include <ControlPlaneCore/ClaudeHistoryBatch.h>
#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/ControlPlaneError.h>
#include <ControlPlaneCore/CrewDisbandResult.h>
#include <ControlPlaneCore/CrewRow.h>
#include <ControlPlaneCore/FileSendResult.h>
#include <ControlPlaneCore/ImageSendResult.h>
#include <ControlPlaneCore/KillResult.h>
#include <ControlPlaneCore/PaneCapture.h>
#include <ControlPlaneCore/PaneLabelRow.h>
#include <ControlPlaneCore/PingResult.h>
#include <ControlPlaneCore/ReplyData.h>
#include <ControlPlaneCore/SendResult.h>
#include <ControlPlaneCore/SpawnPlainTerminalResult.h>
#include <ControlPlaneCore/SpawnShellResult.h>
#include <ControlPlaneCore/TmuxSourceListResult.h>
#include <ControlPlaneCore/TmuxSourceSetResult.h>
#include <ControlPlaneCore/WindowResizeResult.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Reads the value as T's reply data; a record that reads and can be written
// reads back the same.
template <typename T>
void reply(const nlohmann::json &data)
{
    try {
        const T record = ReplyData<T>::decode(data);
        if constexpr (requires { record.toJson(); }) {
            const T again = ReplyData<T>::decode(record.toJson());
            if (!(again == record))
                std::abort();
        }
    } catch (const ControlPlaneError &) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const nlohmann::json value = nlohmann::json::parse(data, data + size, nullptr, false);
    if (value.is_discarded())
        return 0;
    reply<PingResult>(value);
    reply<ControlPlaneClient::LocalRelayStatus>(value);
    reply<ControlPlaneClient::EnableAutomationResult>(value);
    reply<ControlPlaneClient::SelfVouchResult>(value);
    reply<ControlPlaneClient::Ack>(value);
    reply<TmuxSourceListResult>(value);
    reply<TmuxSourceSetResult>(value);
    reply<PaneCapture>(value);
    reply<SendResult>(value);
    reply<ImageSendResult>(value);
    reply<FileSendResult>(value);
    reply<WindowResizeResult>(value);
    reply<SpawnShellResult>(value);
    reply<SpawnPlainTerminalResult>(value);
    reply<KillResult>(value);
    reply<CrewDisbandResult>(value);
    reply<AttachInfoResult>(value);
    reply<CrewRow>(value);
    reply<AssignmentRow>(value);
    reply<PaneLabelRow>(value);
    reply<ClaudeHistoryBatch>(value);
    try {
        (void)ControlPlaneClient::readAgentList(value);
    } catch (const ControlPlaneError &) {
    }
    return 0;
}
