/*
 * Reads the JSON body of a refused pairing request and turns it into a wait in seconds.
 */
#include "PairQRErrorBody.h"

#include <WireCore/JsonReader.h>

#include <algorithm>

namespace PairQRLogic {

std::optional<PairQRErrorBody> PairQRErrorBody::decode(const QByteArray &body)
{
    const std::optional<nlohmann::json> object = JsonReader::parseObject(body);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    PairQRErrorBody decoded{reader.optionalString("error"), reader.optionalInt("retry_after_seconds")};
    // Looked at after both reads: a reader that is not ok drops the whole body, even a wait
    // already read, and retryAfterSeconds() then falls back to 30.
    if (!reader.ok())
        return std::nullopt;
    return decoded;
}

int64_t PairQRErrorBody::retryAfterSeconds(const QByteArray &body)
{
    const std::optional<PairQRErrorBody> decoded = decode(body);
    const int64_t seconds = decoded && decoded->retry_after_seconds ? *decoded->retry_after_seconds : 30;
    return std::max<int64_t>(0, seconds);
}

} // namespace PairQRLogic
