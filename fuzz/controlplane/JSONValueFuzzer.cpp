// The JSON value reader over arbitrary bytes from the daemon, wrapped in as
// many arrays as the first two bytes say, so deep nesting is tried as well.
#include <ControlPlaneCore/JSONValue.h>
#include <WireCore/JsonNestingError.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t depth = (size_t(data[0]) << 8 | data[1]) % 1000;
    std::string text(depth, '[');
    text.append(reinterpret_cast<const char *>(data + 2), size - 2);
    text.append(depth, ']');
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded())
        return 0;
    try {
        const JSONValue value = JSONValue::fromJson(json);
        (void)(value == value);
        (void)value.toJson();
    } catch (const JsonNestingError &) {
    } catch (const JSONEncodingError &) {
    }
    return 0;
}
