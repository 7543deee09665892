/*
 * Checks that tag texts are matched exactly in both directions, then that the registry has a
 * record for each key it lists. A few labels and one preference list are compared with fixed
 * values, so changing them means changing this test.
 */
#include "support/TestMain.h"

#include <RelayClientCore/TagPoolRegistry.h>

// The task-tag vocabulary: exact raw values, one record per tag.
class TaskTagsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rawValues_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("reads");
        QTest::newRow("design") << "design" << true;
        QTest::newRow("rca") << "rca" << true;
        QTest::newRow("capitals") << "RCA" << false;
        QTest::newRow("capital first letter") << "Design" << false;
        QTest::newRow("surrounding blank") << " verify" << false;
        // This is a task class, not a tag; its default tag is "rca".
        QTest::newRow("outside the vocabulary") << "bugfix" << false;
    }
    void rawValues()
    {
        QFETCH(QString, raw);
        QFETCH(bool, reads);
        const auto key = TagKeys::fromRaw(raw);
        QCOMPARE(key.has_value(), reads);
        if (key)
            QCOMPARE(TagKeys::rawValue(*key), raw);
    }

    void everyTagHasItsRecord()
    {
        QCOMPARE(TagPoolRegistry::all().size(), 8);
        // Looking up a key must return the record carrying that same key, which catches records
        // stored under the wrong one.
        for (const TagKey key : TagPoolRegistry::orderedKeys())
            QCOMPARE(TagPoolRegistry::record(key).key, key);
        QCOMPARE(TagPoolRegistry::record(TagKey::Sweep).label, QStringLiteral("Class-wide sweep"));
        // The list is compared in order: Fable comes before Claude.
        QCOMPARE(TagPoolRegistry::record(TagKey::Rca).preferredKinds,
                 (QList<PreferredAgentKind>{PreferredAgentKind::Fable, PreferredAgentKind::Claude}));
        QCOMPARE(PreferredAgentKinds::label(PreferredAgentKind::Agy), QStringLiteral("AGY"));
        QCOMPARE(PreferredAgentKinds::label(PreferredAgentKind::CodeBuddy), QStringLiteral("CodeBuddy"));
    }
};

VORLIX_TEST_MAIN_CORE(TaskTagsTest)
#include "TaskTagsTest.moc"
