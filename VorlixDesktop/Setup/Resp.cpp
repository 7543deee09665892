/*
 * Decodes a JSON object into the pairing token record, giving none on a parse or field error.
 */
#include "Resp.h"

#include <WireCore/JsonReader.h>

namespace PairQRLogic {

std::optional<Resp> Resp::decode(const QByteArray &body, QString *error)
{
    const std::optional<nlohmann::json> object = JsonReader::parseObject(body, error);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    Resp resp{reader.requiredString("token"), reader.requiredString("expires_at"), reader.requiredString("qr_payload")};
    // Checks all three reads together. `expires_at` is kept as text, so a malformed date is not
    // noticed here.
    if (!reader.ok()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return resp;
}

} // namespace PairQRLogic
