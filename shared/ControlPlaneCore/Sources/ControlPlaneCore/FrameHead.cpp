/*
 * Picks four optional members out of one JSON object; anything but an object is turned away before
 * a reader is built on it.
 */
#include "FrameHead.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

std::optional<FrameHead> FrameHead::read(const nlohmann::json &line)
{
    if (!line.is_object())
        return std::nullopt;
    JsonReader reader(line);
    FrameHead head;
    head.id = reader.optionalString("id");
    head.ok = reader.optionalBool("ok");
    head.done = reader.optionalBool("done");
    head.error = reader.optionalString("error");
    if (!reader.ok())
        return std::nullopt;
    return head;
}
