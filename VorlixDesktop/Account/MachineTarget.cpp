/*
 * Writes a machine target as JSON and reads it back, using the key itself (thisMac or remote) to
 * tell the two kinds apart. Reading stops at the first failed check, hands its reason to the
 * caller and returns no target.
 */
#include "MachineTarget.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

QByteArray MachineTarget::toJson() const
{
    nlohmann::json value;
    if (isLocal())
        value["thisMac"] = nlohmann::json::object();
    else
        value["remote"] = {{"id", m_id}, {"name", m_name.toStdString()}};
    return QByteArray::fromStdString(value.dump());
}

std::optional<MachineTarget> MachineTarget::fromJson(const QByteArray &data, QString *error)
{
    auto failed = [error](const QString &why) -> std::optional<MachineTarget> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QString parseError;
    const auto object = JsonReader::parseObject(data, &parseError);
    if (!object)
        return failed(parseError);
    const bool hasThisMac = object->contains("thisMac");
    const bool hasRemote = object->contains("remote");
    // Equal flags mean that neither or both keys are there: {} gives false and false, and is
    // refused.
    if (hasThisMac == hasRemote)
        return failed(QStringLiteral("Invalid number of keys found, expected one."));
    if (hasThisMac) {
        if (!object->at("thisMac").is_object())
            return failed(QStringLiteral("thisMac: expected an object"));
        return thisMac();
    }
    const nlohmann::json &payload = object->at("remote");
    if (!payload.is_object())
        return failed(QStringLiteral("remote: expected an object"));
    JsonReader reader(payload, JsonReader::Mode::Strict, QStringLiteral("remote"));
    const int64_t id = reader.requiredInt("id");
    const QString name = reader.requiredString("name");
    // Both fields are read before this check, so id and name must not be used until it passes.
    if (!reader.ok())
        return failed(reader.error());
    return remote(id, name);
}
