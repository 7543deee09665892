// The any-kind value of tool inputs over arbitrary bytes from the relay, as
// the input of a tool-use block and wrapped in as many objects as the first
// two bytes say, so deep nesting is tried as well.
#include <RelayClientCore/AnyCodable.h>
#include <RelayClientCore/ContentBlock.h>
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
    std::string text = R"({"type":"tool_use","input":)";
    for (size_t i = 0; i < depth; ++i)
        text += R"({"k":)";
    text.append(reinterpret_cast<const char *>(data + 2), size - 2);
    text.append(depth + 1, '}');
    const nlohmann::json block = nlohmann::json::parse(text, nullptr, false);
    if (block.is_discarded() || !block.is_object())
        return 0;
    (void)readContentBlock(block);
    const auto input = block.find("input");
    if (input == block.end())
        return 0;
    try {
        const AnyCodable value = AnyCodable::fromJson(*input);
        (void)(value == value);
        (void)value.toJson();
        (void)value.toMap();
        (void)value.toArray();
    } catch (const JsonNestingError &) {
    }
    return 0;
}
