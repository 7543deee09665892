/*
 * Holds the fixed catalogue that describes each task tag: a title, a text saying which work
 * belongs under it, and the agent kinds preferred for it. The records are built once, on the first
 * call to all(), and shared by reference from then on. record() looks a tag up in that map, while
 * orderedKeys() takes its order from TagKeys::all(), so a new tag has to be added in both places.
 */
#include "TagPoolRegistry.h"

namespace TagPoolRegistry {

const QMap<TagKey, TagRecord> &all()
{
    using K = PreferredAgentKind;
    static const QMap<TagKey, TagRecord> records = [] {
        // The values are positional and must follow the order TagRecord expects. The descriptions
        // draw the line between neighbouring tags: Codegen still needs a judgment call, while
        // Sweep applies a decided fix to known sites; Release publishes an artifact, while Deploy
        // restarts a live service. Every row names Claude among its kinds.
        const QList<TagRecord> list{
            {TagKey::Design, QStringLiteral("Design"),
             QStringLiteral("Produces a decision, a written recommendation, or a doc. No code is written or changed. "
                            "If the ask is \"what should we build,\" not \"build it.\""),
             {K::Claude}},
            {TagKey::Codegen, QStringLiteral("Code change"),
             QStringLiteral("Writes new code or changes existing logic in a way that requires a judgment call about how "
                            "to solve the problem \u2014 not just applying an already-decided pattern to an already-known "
                            "site."),
             {K::Claude}},
            {TagKey::Rca, QStringLiteral("Root-cause analysis"),
             QStringLiteral("Investigates why something broke or behaved unexpectedly \u2014 gathers evidence, tests "
                            "hypotheses, and may have to discard the first plausible explanation. The output is an "
                            "explanation, not necessarily a fix."),
             {K::Fable, K::Claude}},
            {TagKey::Sweep, QStringLiteral("Class-wide sweep"),
             QStringLiteral("Applies the SAME already-decided fix across many already-known call sites. The pattern and "
                            "the site list are both given; the work is applying it correctly everywhere and not missing "
                            "one."),
             {K::CodeBuddy, K::Agy, K::Claude}},
            {TagKey::Merge, QStringLiteral("Merge conflict"),
             QStringLiteral("Resolves a conflict between two already-written pieces of work landing on the same files "
                            "\u2014 decide what to keep from each side, confirm the result still works."),
             {K::Claude, K::CodeBuddy}},
            {TagKey::Release, QStringLiteral("Release cut"),
             QStringLiteral("Cuts and publishes a release artifact through an already-working release pipeline "
                            "(fastlane, app store, package registry) and confirms the published artifact is the one "
                            "that was actually built."),
             {K::Agy, K::CodeBuddy, K::Claude}},
            {TagKey::Deploy, QStringLiteral("Live deploy"),
             QStringLiteral("Builds a specific already-decided commit, installs it somewhere live, restarts the service, "
                            "and confirms the restart actually took effect. No design decisions \u2014 the code to ship "
                            "is already chosen."),
             {K::Agy, K::CodeBuddy, K::Claude}},
            {TagKey::Verify, QStringLiteral("Verify / build"),
             QStringLiteral("Compiles, runs a test suite, or checks that a specific already-built artifact matches what "
                            "it's supposed to. Reads an error message and reports what it says; doesn't redesign "
                            "around it."),
             {K::Agy, K::CodeBuddy, K::Claude}},
        };
        QMap<TagKey, TagRecord> map;
        // Keyed by the record's own tag, so a second row for the same tag would replace the first.
        for (const TagRecord &record : list)
            map.insert(record.key, record);
        return map;
    }();
    return records;
}

const QList<TagKey> &orderedKeys()
{
    return TagKeys::all();
}

const TagRecord &record(TagKey key)
{
    // The key must have a row in all(), as each of the eight tags does. The reference stays valid
    // because the map is static and does not change once built.
    return *all().find(key);
}

} // namespace TagPoolRegistry
