/*
 * Builds the model catalog from JSON in three levels: the catalog reads each entry of "kinds" as a
 * Kind, which reads its list of Models and its alias map. A failure at any level passes up to the
 * outer reader and fails the whole catalog, so no partial result is returned.
 */
#include "ServedModelCatalog.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<ServedModelCatalog::Model> ServedModelCatalog::Model::read(JsonReader &reader)
{
    Model m;
    m.id = reader.requiredString("id");
    m.family = reader.optionalString("family");
    m.displayName = reader.optionalString("displayName");
    // value_or hides a failed read as false, so the reader.ok() check below is what rejects a
    // wrong type.
    m.latestInFamily = reader.optionalBool("latestInFamily").value_or(false);
    m.deprecated = reader.optionalBool("deprecated").value_or(false);
    m.removed = reader.optionalBool("removed").value_or(false);
    m.hidden = reader.optionalBool("hidden").value_or(false);
    m.sources = reader.optionalStringList("sources").value_or(QStringList());
    if (!reader.ok())
        return std::nullopt;
    return m;
}

std::optional<ServedModelCatalog::Kind> ServedModelCatalog::Kind::read(JsonReader &reader)
{
    Kind k;
    // An empty result means either no "models" or a bad element; the reader.ok() check at the end
    // tells them apart.
    if (auto models = RecordJson::optionalList<Model>(reader, "models"))
        k.models = std::move(*models);
    if (const nlohmann::json *aliases = reader.optionalObject("aliases")) {
        for (auto it = aliases->begin(); it != aliases->end(); ++it) {
            if (!it.value().is_string()) {
                reader.failAt("aliases", QStringLiteral("expected a map of strings"));
                return std::nullopt;
            }
            k.aliases.insert_or_assign(QString::fromStdString(it.key()), JsonReader::toQString(it.value()));
        }
    }
    if (!reader.ok())
        return std::nullopt;
    return k;
}

std::optional<ServedModelCatalog> ServedModelCatalog::read(JsonReader &reader)
{
    ServedModelCatalog catalog;
    const nlohmann::json *kinds = reader.requiredObject("kinds");
    if (!kinds)
        return std::nullopt;
    for (auto it = kinds->begin(); it != kinds->end(); ++it) {
        const QString name = QString::fromStdString(it.key());
        // The name goes into the error path, so a fault under "claude" is reported below
        // "kinds.claude".
        auto kind = RecordJson::readNested<Kind>(reader, it.value(), QStringLiteral("kinds.") + name);
        if (!kind)
            return std::nullopt;
        catalog.kinds.insert_or_assign(name, std::move(*kind));
    }
    if (!reader.ok())
        return std::nullopt;
    return catalog;
}

std::optional<ServedModelCatalog> ServedModelCatalog::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<ServedModelCatalog>(value, error);
}
