/*
 * Decodes a JSON object into the claim status, giving none when the body does not parse or a field
 * is rejected.
 */
#include "QrStatusResp.h"

#include <WireCore/JsonReader.h>

namespace PairQRLogic {

std::optional<QrStatusResp> QrStatusResp::decode(const QByteArray &body, QString *error)
{
    const std::optional<nlohmann::json> object = JsonReader::parseObject(body, error);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    QrStatusResp resp{reader.requiredBool("claimed"), reader.optionalString("daemon_token")};
    // One check after both reads covers either field, so a partly filled record is never returned.
    if (!reader.ok()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return resp;
}

} // namespace PairQRLogic
