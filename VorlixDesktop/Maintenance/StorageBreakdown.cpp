/*
 * Turns the JSON of a storage measurement into a StorageBreakdown, or into nothing if it breaks
 * the expected shape. The text form only parses and hands the object to the value form, which does
 * the checking. Failed reads are remembered by the reader and judged at the end, so a half-filled
 * breakdown never gets out.
 */
#include "StorageBreakdown.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

std::optional<StorageBreakdown> StorageBreakdown::fromJson(const QByteArray &text)
{
    const std::optional<nlohmann::json> object = JsonReader::parseObject(text);
    if (!object)
        return std::nullopt;
    return fromJson(*object);
}

std::optional<StorageBreakdown> StorageBreakdown::fromJson(const nlohmann::json &value)
{
    if (!value.is_object())
        return std::nullopt;
    JsonReader reader(value);
    StorageBreakdown b;
    b.totalBytes = reader.requiredInt("totalBytes");
    if (const nlohmann::json *categories = reader.requiredObject("categories")) {
        // The nested reader is checked by itself at the end of this block, before the outer
        // reading goes on.
        JsonReader c = reader.nested(*categories, QStringLiteral("categories"));
        b.categories.worktrees = c.requiredInt("worktrees");
        b.categories.logs = c.requiredInt("logs");
        b.categories.builds = c.requiredInt("builds");
        b.categories.backups = c.requiredInt("backups");
        b.categories.artifacts = c.requiredInt("artifacts");
        b.categories.precious = c.requiredInt("precious");
        // These three may be absent and then count as 0 bytes.
        b.categories.daemonBackups = c.optionalInt("daemonBackups").value_or(0);
        b.categories.releaseData = c.optionalInt("releaseData").value_or(0);
        b.categories.appBackups = c.optionalInt("appBackups").value_or(0);
        if (!c.ok())
            return std::nullopt;
    }
    b.worktreeCandidates = reader.requiredInt("worktreeCandidates");
    b.worktreeCandidateBytes = reader.requiredInt("worktreeCandidateBytes");
    b.deepCandidates = reader.requiredInt("deepCandidates");
    b.deepCandidateBytes = reader.requiredInt("deepCandidateBytes");
    if (const nlohmann::json *map = reader.optionalObject("reclaimable")) {
        for (auto it = map->begin(); it != map->end(); ++it) {
            // One value that is no integer, such as 1.5 or "12", rejects the whole breakdown.
            if (!it.value().is_number_integer())
                return std::nullopt;
            b.reclaimable.insert(QString::fromStdString(it.key()), it.value().get<int64_t>());
        }
    }
    // Has to come after worktreeCandidates, its fallback: 4 candidates and neither count given
    // yield 4 closed and 0 live.
    b.worktreeClosedCount = reader.optionalInt("worktreeClosedCount").value_or(b.worktreeCandidates);
    b.worktreeLiveCount = reader.optionalInt("worktreeLiveCount").value_or(0);
    b.includesExternalWorktrees = reader.optionalBool("includesExternalWorktrees").value_or(false);
    b.partial = reader.optionalBool("partial").value_or(false);
    if (!reader.ok())
        return std::nullopt;
    return b;
}
