#pragma once

#include <QList>
#include <QString>

#include <optional>

// The tag a task routed to an agent team carries: what kind of work it is.
// Its text form is its raw value; only the eight exact, lower-case values
// read back.
enum class TagKey { Design, Codegen, Rca, Sweep, Merge, Release, Deploy, Verify };

namespace TagKeys {

// Every tag, in the vocabulary's order.
const QList<TagKey> &all();
QString rawValue(TagKey key);
// Exact and case-sensitive: "rca" reads, "RCA" and " rca" do not.
std::optional<TagKey> fromRaw(const QString &raw);

} // namespace TagKeys
