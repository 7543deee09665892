/*
 * Looks a task class up in a fixed table that is built on first use and then shared.
 */
#include "DefaultTagForClass.h"

namespace DefaultTagForClass {

const QMap<QString, TagKey> &map()
{
    static const QMap<QString, TagKey> classes{
        {QStringLiteral("investigation"), TagKey::Rca}, {QStringLiteral("bugfix"), TagKey::Rca},
        {QStringLiteral("codegen"), TagKey::Codegen},   {QStringLiteral("refactor"), TagKey::Codegen},
        {QStringLiteral("test"), TagKey::Verify},       {QStringLiteral("docs"), TagKey::Design},
    };
    return classes;
}

std::optional<TagKey> tag(const std::optional<QString> &taskClass)
{
    if (!taskClass)
        return std::nullopt;
    const auto it = map().constFind(*taskClass);
    // map() returns the same object on every call, so this end matches the iterator found above.
    // An unknown class gives nullopt and adds nothing to the table.
    if (it == map().constEnd())
        return std::nullopt;
    return *it;
}

} // namespace DefaultTagForClass
