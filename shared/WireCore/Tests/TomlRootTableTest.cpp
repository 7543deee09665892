/*
 * Runs TomlRootTable::parse over small TOML texts and compares the root table's end, the lines of
 * approval_policy and its value as written. Each row gives the expected 0-based lines, and a
 * second table of broken texts must be refused with an error that names a line.
 */
#include "support/TestMain.h"

#include <WireCore/TomlRootTable.h>

#include <QTest>

// The root table of TOML texts as users write them: where it ends, where its
// keys lie and what their values say, also where a multi-line value holds a
// line that looks like a table's header; text that is not TOML is refused.
class TomlRootTableTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsTheRootTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("firstLine");  // of approval_policy; -1 when absent
        QTest::addColumn<int>("lastLine");
        QTest::addColumn<QString>("value");
        // The text ends in a line break, so splitting it gives three lines, the last one empty.
        // With no header, the end is that count.
        QTest::newRow("no tables") << QStringLiteral("model = \"o3\"\napproval_policy = \"on-request\"\n") << 3 << 1 << 1
                                   << QStringLiteral("\"on-request\"");
        QTest::newRow("a comment after the value")
            << QStringLiteral("approval_policy = 'never'  # ask less\n[profiles.a]\nx = 1") << 1 << 0 << 0
            << QStringLiteral("'never'");
        QTest::newRow("a multi-line string with a line like a header")
            << QStringLiteral("notes = \"\"\"\n[not a table]\n\"\"\"\napproval_policy = \"untrusted\"\n\n[profiles.safe]\n"
                              "approval_policy = \"never\"")
            << 5 << 3 << 3 << QStringLiteral("\"untrusted\"");
        QTest::newRow("an array of arrays over several lines")
            << QStringLiteral("pairs = [\n  [1, 2],\n]\n[[mcp]]\nname = \"x\"") << 3 << -1 << -1 << QString();
        QTest::newRow("the value itself over several lines")
            << QStringLiteral("approval_policy = \"\"\"\nnever\"\"\"\n[t]") << 2 << 0 << 1 << QStringLiteral("\"\"\"\nnever\"\"\"");
        // The header is the first line, so the root table is empty and the key below it is not
        // found.
        QTest::newRow("only in a table") << QStringLiteral("[profiles.a]\napproval_policy = \"never\"") << 0 << -1 << -1
                                         << QString();
        QTest::newRow("a dotted key and a quoted one")
            << QStringLiteral("tui.theme = \"dark\"\n\"approval_policy\" = \"on-failure\"\n[x]") << 2 << 1 << 1
            << QStringLiteral("\"on-failure\"");
        // Splitting an empty text still gives one empty line, hence an end of 1.
        QTest::newRow("empty") << QString() << 1 << -1 << -1 << QString();
    }
    void findsTheRootTable()
    {
        QFETCH(QString, text);
        QFETCH(int, end);
        QFETCH(int, firstLine);
        QFETCH(int, lastLine);
        QFETCH(QString, value);
        QString error;
        const std::optional<TomlRootTable> table = TomlRootTable::parse(text, &error);
        QVERIFY2(table, qPrintable(error));
        QCOMPARE(table->end(), qsizetype(end));
        const auto entry = table->entry(QStringLiteral("approval_policy"));
        // A first line of -1 stands for an absent key, so one column says both whether an entry is
        // expected and where.
        QCOMPARE(entry.has_value(), firstLine >= 0);
        if (entry) {
            QCOMPARE(entry->firstLine, qsizetype(firstLine));
            QCOMPARE(entry->lastLine, qsizetype(lastLine));
            QCOMPARE(entry->valueText, value);
        }
    }

    void refusesWhatIsNoToml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a value missing") << QStringLiteral("model = \"o3\"\napproval_policy =\n");
        QTest::newRow("an open string") << QStringLiteral("notes = \"\"\"\n[profiles.a]\n");
        QTest::newRow("a key twice") << QStringLiteral("a = 1\na = 2\n");
    }
    void refusesWhatIsNoToml()
    {
        QFETCH(QString, text);
        QString error;
        QVERIFY(!TomlRootTable::parse(text, &error));
        QVERIFY2(error.contains(QLatin1String("line")), qPrintable(error));
    }
};

VORLIX_TEST_MAIN_CORE(TomlRootTableTest)
#include "TomlRootTableTest.moc"
