/*
 * Looks up the default tag for a series of task classes and compares its raw text with the
 * expected one. Names that differ in case or carry blanks get no tag, as do an empty name and a
 * missing one.
 */
#include "support/TestMain.h"

#include <RelayClientCore/DefaultTagForClass.h>

// The tag a task class gets by default: exact class names only.
class TaskClassTagsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultTag_data()
    {
        QTest::addColumn<QString>("taskClass");
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("tag");  // "" for none
        QTest::newRow("bugfix") << "bugfix" << true << "rca";
        QTest::newRow("refactor") << "refactor" << true << "codegen";
        QTest::newRow("test") << "test" << true << "verify";
        QTest::newRow("docs") << "docs" << true << "design";
        QTest::newRow("capital first letter") << "Bugfix" << true << "";
        QTest::newRow("surrounding blanks") << " bugfix " << true << "";
        QTest::newRow("empty") << "" << true << "";
        // The text is the same as in the row above; the false flag makes the test pass no value
        // instead of an empty string.
        QTest::newRow("no class") << "" << false << "";
    }
    void defaultTag()
    {
        QFETCH(QString, taskClass);
        QFETCH(bool, given);
        QFETCH(QString, tag);
        const auto found = DefaultTagForClass::tag(given ? std::optional<QString>(taskClass) : std::nullopt);
        // No tag becomes a null QString, which Qt compares equal to the empty text in the rows.
        QCOMPARE(found ? TagKeys::rawValue(*found) : QString(), tag);
        // The rows name four classes that have a tag; the count also notices an entry added or
        // removed elsewhere in the map.
        QCOMPARE(DefaultTagForClass::map().size(), 6);
    }
};

VORLIX_TEST_MAIN_CORE(TaskClassTagsTest)
#include "TaskClassTagsTest.moc"
