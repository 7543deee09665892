#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QString>

#include <optional>

// One value of a user's settings file (a JSON object, or a TOML text's root
// table) found by the install manifest's locator ("$.permissions.defaultMode",
// "$.approval_policy") and put back, with everything else in the file kept
// as the user has it: its form (TextFileForm), the other members in their
// order, the other lines with their comments. The app's way back and the
// daemon tool's uninstall both edit the files through it.
namespace FileValueEdit {

enum class Problem { None, NotToml, NotJsonObject, LayoutChanged, CannotPlace };

// Whether a file is read as TOML (by its name) rather than as JSON.
bool isToml(const QString &path);

// The value at the locator: for JSON the member's value, for TOML the
// value's own text as written, quotes included, as a string. None when it is
// not there, or the file does not read as its kind.
std::optional<nlohmann::json> valueAt(const QByteArray &bytes, const QString &locator, bool toml);

struct Result {
    QByteArray bytes;
    Problem problem = Problem::None;
};

// The file with the locator's value put back to `before`; none: the value
// taken out, and an object that only it filled goes with it. A TOML key gets
// its own lines back from `earlier` (the file before the first edit) when
// they still give that value, with their comments; else the line
// "key = value" takes the key's place.
Result putBack(const QByteArray &bytes, const QString &locator, bool toml, const std::optional<nlohmann::json> &before,
               const std::optional<QByteArray> &earlier = std::nullopt);

} // namespace FileValueEdit
