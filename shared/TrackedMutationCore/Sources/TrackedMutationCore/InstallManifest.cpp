/*
 * Converts the install manifest between its JSON text and the structs that hold it. Reading goes
 * through small typed accessors that carry the path of the value at hand, so a failure names the
 * exact place, and the first failure ends the whole decode with a MutationFileError. Writing
 * builds a MutationValue tree with the same keys and leaves the text to MutationJson. A key added
 * to the reader has to be added to the writer as well, or the next decode of a written manifest
 * fails.
 */
#include "InstallManifest.h"

#include "MutationFileError.h"
#include "MutationJson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

namespace {

using json = nlohmann::json;

// Path and complaint join into one sentence, such as "The install manifest cannot be read:
// manifest.mutations[2].id is missing." As it never returns, the accessors need no result after
// calling it.
[[noreturn]] void fail(const QString &path, const QString &what)
{
    throw MutationFileError(QStringLiteral("The install manifest cannot be read: %1 %2.").arg(path, what));
}

// Gives a reference into the given object, which must outlive it. A wrong container is reported
// under its own path, a missing key under the path with the key appended.
const json &member(const json &object, const char *key, const QString &path)
{
    // Tested before the lookup, so that a value of the wrong type is reported as such and not as a
    // missing key.
    if (!object.is_object())
        fail(path, QStringLiteral("is not an object"));
    const auto it = object.find(key);
    if (it == object.end())
        fail(path + QLatin1Char('.') + QLatin1String(key), QStringLiteral("is missing"));
    return *it;
}

QString stringAt(const json &object, const char *key, const QString &path)
{
    const json &value = member(object, key, path);
    if (!value.is_string())
        fail(path + QLatin1Char('.') + QLatin1String(key), QStringLiteral("is not a string"));
    return QString::fromStdString(value.get<std::string>());
}

// Takes JSON true and false alone; 0, 1 or "true" are refused.
bool boolAt(const json &object, const char *key, const QString &path)
{
    const json &value = member(object, key, path);
    if (!value.is_boolean())
        fail(path + QLatin1Char('.') + QLatin1String(key), QStringLiteral("is not a boolean"));
    return value.get<bool>();
}

// Takes integers and also floats without a fraction: 1 and 1.0 both give 1, while 1.5 is refused.
// An integer such as 3000000000 fails the range test, is no float either, and so ends in the
// error.
int intAt(const json &object, const char *key, const QString &path)
{
    const json &value = member(object, key, path);
    if (value.is_number_integer() && value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX)
        return int(value.get<int64_t>());
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The range is tested before the cast because converting a double that does not fit an int
        // is undefined.
        if (std::trunc(d) == d && d >= INT32_MIN && d <= INT32_MAX)
            return int(d);
    }
    fail(path + QLatin1Char('.') + QLatin1String(key), QStringLiteral("is not an integer"));
}

// Reads one record, with path naming its place in the manifest. Nested objects get their own
// suffix, so a bad count is reported as manifest.mutations[0].multiplicity.after, for example.
MutationRecord readRecord(const json &object, const QString &path)
{
    MutationRecord r;
    r.id = stringAt(object, "id", path);
    r.target = stringAt(object, "target", path);
    r.locator = stringAt(object, "locator", path);
    r.kind = stringAt(object, "kind", path);
    const json &before = member(object, "before", path);
    r.before.exists = boolAt(before, "exists", path + QStringLiteral(".before"));
    // The value may be of any JSON type, null included, but its key must be there: null is how a
    // state without a value is written.
    r.before.value = MutationValue::fromJson(member(before, "value", path + QStringLiteral(".before")));
    const json &after = member(object, "after", path);
    r.after.value = MutationValue::fromJson(member(after, "value", path + QStringLiteral(".after")));
    r.after.hash = stringAt(after, "hash", path + QStringLiteral(".after"));
    const json &multiplicity = member(object, "multiplicity", path);
    r.multiplicity.before = intAt(multiplicity, "before", path + QStringLiteral(".multiplicity"));
    r.multiplicity.after = intAt(multiplicity, "after", path + QStringLiteral(".multiplicity"));
    r.owned = boolAt(object, "owned", path);
    r.installId = stringAt(object, "installId", path);
    r.build = stringAt(object, "build", path);
    r.updatedAt = stringAt(object, "updatedAt", path);
    return r;
}

// The counterpart of readRecord, with the same keys and nesting. The order of the entries here has
// no effect on the text, since MutationJson sorts the keys.
MutationValue recordValue(const MutationRecord &r)
{
    return MutationValue::object({
        {QStringLiteral("id"), MutationValue::string(r.id)},
        {QStringLiteral("target"), MutationValue::string(r.target)},
        {QStringLiteral("locator"), MutationValue::string(r.locator)},
        {QStringLiteral("kind"), MutationValue::string(r.kind)},
        {QStringLiteral("before"), MutationValue::object({{QStringLiteral("exists"), MutationValue::boolean(r.before.exists)},
                                                          {QStringLiteral("value"), r.before.value}})},
        {QStringLiteral("after"), MutationValue::object({{QStringLiteral("value"), r.after.value},
                                                         {QStringLiteral("hash"), MutationValue::string(r.after.hash)}})},
        {QStringLiteral("multiplicity"),
         MutationValue::object({{QStringLiteral("before"), MutationValue::number(r.multiplicity.before)},
                                {QStringLiteral("after"), MutationValue::number(r.multiplicity.after)}})},
        {QStringLiteral("owned"), MutationValue::boolean(r.owned)},
        {QStringLiteral("installId"), MutationValue::string(r.installId)},
        {QStringLiteral("build"), MutationValue::string(r.build)},
        {QStringLiteral("updatedAt"), MutationValue::string(r.updatedAt)},
    });
}

} // namespace

InstallManifest InstallManifest::decode(const QByteArray &text)
{
    // Parsing with exceptions off marks bad text as discarded, so callers see a MutationFileError
    // here too and not the JSON library's own exception.
    const json root = json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (root.is_discarded())
        throw MutationFileError(QStringLiteral("The install manifest cannot be read: it is not JSON."));
    const QString path = QStringLiteral("manifest");
    InstallManifest manifest;
    // Any int is accepted at this point; TrackedMutation::rewrite is what insists on version 1 and
    // a non-empty id.
    manifest.schemaVersion = intAt(root, "schemaVersion", path);
    manifest.installId = stringAt(root, "installId", path);
    const json &mutations = member(root, "mutations", path);
    if (!mutations.is_array())
        fail(path + QStringLiteral(".mutations"), QStringLiteral("is not an array"));
    int index = 0;
    for (const json &record : mutations)
        manifest.mutations.append(readRecord(record, QStringLiteral("%1.mutations[%2]").arg(path).arg(index++)));
    return manifest;
}

// Keeps the records in the order of the list; rewrite sorts them beforehand. A recorded number
// that is not finite makes this throw, as it has no JSON text.
QByteArray InstallManifest::encode() const
{
    QList<MutationValue> records;
    for (const MutationRecord &record : mutations)
        records.append(recordValue(record));
    return MutationJson::pretty(MutationValue::object({
        {QStringLiteral("schemaVersion"), MutationValue::number(schemaVersion)},
        {QStringLiteral("installId"), MutationValue::string(installId)},
        {QStringLiteral("mutations"), MutationValue::array(records)},
    }));
}
