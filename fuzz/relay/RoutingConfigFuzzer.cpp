// The routing rules as the relay returns them ({"config": {...}}): any
// object reads, field by field, and what was read is what the app would
// store back, so writing it and reading it again gives the same rules.
#include "RelayReplies.h"

#include <RelayClientCore/RoutingConfig.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto config = RelayReplies::object<RoutingConfig>(body, [](JsonReader &reader) -> std::optional<RoutingConfig> {
        const nlohmann::json *object = reader.requiredObject("config");
        if (!object)
            return std::nullopt;
        return readRoutingConfig(*object);
    });
    if (!config || config->agentsUnreadable)
        return 0;
    if (!(readRoutingConfig(config->toJson()) == *config))
        std::abort();
    return 0;
}
