/*
 * Gives the task tags their text forms and their order. fromRaw() walks all() and compares with
 * rawValue(), so both directions share one set of texts, and a new tag needs an entry in both to
 * be read back.
 */
#include "TagKey.h"

namespace TagKeys {

const QList<TagKey> &all()
{
    static const QList<TagKey> keys{TagKey::Design, TagKey::Codegen, TagKey::Rca,    TagKey::Sweep,
                                    TagKey::Merge,  TagKey::Release, TagKey::Deploy, TagKey::Verify};
    return keys;
}

QString rawValue(TagKey key)
{
    switch (key) {
    case TagKey::Design: return QStringLiteral("design");
    case TagKey::Codegen: return QStringLiteral("codegen");
    case TagKey::Rca: return QStringLiteral("rca");
    case TagKey::Sweep: return QStringLiteral("sweep");
    case TagKey::Merge: return QStringLiteral("merge");
    case TagKey::Release: return QStringLiteral("release");
    case TagKey::Deploy: return QStringLiteral("deploy");
    case TagKey::Verify: return QStringLiteral("verify");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

std::optional<TagKey> fromRaw(const QString &raw)
{
    for (const TagKey key : all()) {
        if (rawValue(key) == raw)
            return key;
    }
    return std::nullopt;
}

} // namespace TagKeys
