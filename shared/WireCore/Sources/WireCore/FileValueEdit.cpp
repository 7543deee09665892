/*
 * Works on the bytes of a settings file held in memory, reading or restoring a single value and
 * handing back new bytes. The locator is first split into keys, then the toml flag picks one of
 * two routes. The TOML route edits a list of text lines and parses the outcome again before
 * accepting it; the JSON route changes a parsed document and writes it out anew. A failed restore
 * returns a Problem with empty bytes, so the problem has to be looked at before the bytes are
 * used.
 */
#include "FileValueEdit.h"

#include "TextFileForm.h"
#include "TomlRootTable.h"

#include <nlohmann/json.hpp>

#include <QStringDecoder>
#include <QStringList>

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

std::optional<TomlRootTable> tomlOf(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(TextFileForm::plain(bytes));
    return decoder.hasError() ? std::nullopt : TomlRootTable::parse(text);
}

// "$.a.b" as its keys; none for a locator of no key.
std::optional<QStringList> keysOf(const QString &locator)
{
    // The size check turns away a bare "$.", so the returned list holds at least one key and
    // jsonPutBack can take its last.
    if (!locator.startsWith(QLatin1String("$.")) || locator.size() < 3)
        return std::nullopt;
    return locator.mid(2).split(QLatin1Char('.'));
}

// The key's lines in the earlier text, when they give exactly `value`.
std::optional<QStringList> earlierLines(const std::optional<QByteArray> &earlier, const QString &key, const QString &value)
{
    if (!earlier)
        return std::nullopt;
    const std::optional<TomlRootTable> toml = tomlOf(*earlier);
    const std::optional<TomlRootTable::Entry> entry = toml ? toml->entry(key) : std::nullopt;
    if (!entry || entry->valueText != value)
        return std::nullopt;
    return toml->lines().mid(entry->firstLine, entry->lastLine - entry->firstLine + 1);
}

FileValueEdit::Result tomlPutBack(const QByteArray &bytes, const QString &key, const std::optional<json> &before,
                                  const std::optional<QByteArray> &earlier)
{
    const std::optional<TomlRootTable> toml = tomlOf(bytes);
    if (!toml)
        return {{}, FileValueEdit::Problem::NotToml};
    // `before` carries TOML text in a JSON string, the form valueAt returns; any other JSON type
    // has no such text and is refused below.
    const std::optional<QString> old =
        before && before->is_string() ? std::optional<QString>(QString::fromStdString(before->get<std::string>())) : std::nullopt;
    if (before && !old)
        return {{}, FileValueEdit::Problem::CannotPlace};
    // Only the value's own lines change; the rest stays as the user wrote it.
    QStringList lines = toml->lines();
    qsizetype at = toml->end();
    if (const std::optional<TomlRootTable::Entry> entry = toml->entry(key)) {
        lines.remove(entry->firstLine, entry->lastLine - entry->firstLine + 1);
        at = entry->firstLine;
    }
    if (old) {
        const QStringList own = earlierLines(earlier, key, *old).value_or(QStringList{key + QStringLiteral(" = ") + *old});
        // Inserting backwards at one fixed index keeps the order: of two lines, the second goes in
        // first and the first then pushes it down.
        for (qsizetype i = own.size() - 1; i >= 0; --i)
            lines.insert(at, own[i]);
    }
    const QString result = lines.join(QLatin1Char('\n'));
    // The edit counts only if the text still parses and the key now reads exactly as the old text,
    // or is gone when there was none.
    const std::optional<TomlRootTable> check = TomlRootTable::parse(result);
    const auto restored = check ? check->entry(key) : std::nullopt;
    if (!check || (old ? !restored || restored->valueText != *old : restored.has_value()))
        return {{}, FileValueEdit::Problem::CannotPlace};
    return {TextFileForm::of(bytes).restored(result.toUtf8()), FileValueEdit::Problem::None};
}

FileValueEdit::Result jsonPutBack(const QByteArray &bytes, const QStringList &path, const std::optional<json> &before)
{
    const QByteArray plain = TextFileForm::plain(bytes);
    // With exceptions off, broken JSON parses to a discarded value, which the object check below
    // catches too.
    ordered_json document = ordered_json::parse(plain.constBegin(), plain.constEnd(), nullptr, false);
    if (!document.is_object())
        return {{}, FileValueEdit::Problem::NotJsonObject};
    // The chain of objects from the root down: nodes[i] sits in nodes[i - 1] under path[i - 1].
    // For a.b.c it holds the root, a and b. A missing parent is reported, not created.
    QList<ordered_json *> nodes{&document};
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        const std::string key = path[i].toStdString();
        if (!nodes.last()->is_object() || !nodes.last()->contains(key))
            return {{}, FileValueEdit::Problem::LayoutChanged};
        nodes.append(&(*nodes.last())[key]);
    }
    if (!nodes.last()->is_object())
        return {{}, FileValueEdit::Problem::LayoutChanged};
    const std::string last = path.last().toStdString();
    if (before) {
        (*nodes.last())[last] = *before;
    } else {
        // Taking defaultMode out of {"permissions": {"defaultMode": "x"}} empties permissions,
        // which then goes as well and leaves {}. The root stays even when empty, because the loop
        // stops before index 0.
        nodes.last()->erase(last);
        // An object left empty once a value the app put in is taken out was
        // made for that value ("permissions": {}): it goes too, innermost first.
        for (qsizetype i = nodes.size() - 1; i > 0 && nodes[i]->is_object() && nodes[i]->empty(); --i)
            nodes[i - 1]->erase(path[i - 1].toStdString());
    }
    return {TextFileForm::of(bytes).json(document), FileValueEdit::Problem::None};
}

} // namespace

namespace FileValueEdit {

bool isToml(const QString &path) { return path.endsWith(QLatin1String(".toml")); }

std::optional<json> valueAt(const QByteArray &bytes, const QString &locator, bool toml)
{
    const std::optional<QStringList> path = keysOf(locator);
    if (!path)
        return std::nullopt;
    if (toml) {
        const std::optional<TomlRootTable> table = tomlOf(bytes);
        const std::optional<TomlRootTable::Entry> entry = table ? table->entry(path->join(QLatin1Char('.'))) : std::nullopt;
        // The raw text is wrapped as a JSON string, so a TOML number 5 comes back as "5" and a
        // TOML string keeps its own quotes inside.
        return entry ? std::optional<json>(json(entry->valueText.toStdString())) : std::nullopt;
    }
    const QByteArray plain = TextFileForm::plain(bytes);
    const json document = json::parse(plain.constBegin(), plain.constEnd(), nullptr, false);
    const json *node = &document;
    for (const QString &key : *path) {
        if (!node->is_object() || !node->contains(key.toStdString()))
            return std::nullopt;
        node = &(*node)[key.toStdString()];
    }
    return *node;
}

Result putBack(const QByteArray &bytes, const QString &locator, bool toml, const std::optional<json> &before,
               const std::optional<QByteArray> &earlier)
{
    const std::optional<QStringList> path = keysOf(locator);
    if (!path)
        return {{}, Problem::LayoutChanged};
    return toml ? tomlPutBack(bytes, path->join(QLatin1Char('.')), before, earlier) : jsonPutBack(bytes, *path, before);
}

} // namespace FileValueEdit
