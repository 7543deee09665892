/*
 * Checks how a keyed list model turns the difference between two row lists into model signals. A
 * layout string such as "a b=2 c" is parsed into rows, the model is given the old rows, listeners
 * are attached, and the new rows follow, so the listeners hear the second update alone. What they
 * hear is compared in order with the expected list, and the final rows are compared with the new
 * layout. A further test puts the model behind a real QML ListView and follows the current index
 * through several updates.
 */
#include "support/TestMain.h"

#include <Foundation/KeyedListModel.h>

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace {

struct LetterRow {
    QString key;
    QString text;
    // Key and text both count, so rows with one key and different texts are unequal, which is how
    // a changed row differs from an unchanged one.
    bool operator==(const LetterRow &) const = default;
};

class LetterModel : public KeyedListModel<LetterRow> {
public:
    // Starting above Qt::UserRole keeps these roles clear of the ones Qt defines itself.
    enum Role { KeyRole = Qt::UserRole + 1, TextRole };
    using KeyedListModel::KeyedListModel;
    QHash<int, QByteArray> roleNames() const override { return {{KeyRole, "key"}, {TextRole, "text"}}; }

protected:
    QString keyOf(const LetterRow &row) const override { return row.key; }
    QVariant rowData(const LetterRow &row, int role) const override
    {
        // Any other role gets an invalid QVariant, Qt's answer for "no data".
        return role == KeyRole ? row.key : role == TextRole ? row.text : QVariant();
    }
};

// "a b=2 c": rows a, b (text "2") and c.
QList<LetterRow> letterRows(const QString &layout)
{
    QList<LetterRow> rows;
    // Skipping empty parts makes an empty layout give no rows instead of one row with an empty
    // key.
    for (const QString &word : layout.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto parts = word.split(QLatin1Char('='));
        // A word without "=" has one part only; value(1) then gives an empty text where at(1)
        // would be out of range.
        rows.append({parts.at(0), parts.value(1)});
    }
    return rows;
}

// The reverse of letterRows, so that a failed comparison prints two readable layouts. A row with
// an empty text is written as its bare key.
QString letterSpec(const QList<LetterRow> &rows)
{
    QStringList words;
    for (const LetterRow &row : rows)
        words.append(row.text.isEmpty() ? row.key : row.key + QLatin1Char('=') + row.text);
    return words.join(QLatin1Char(' '));
}

} // namespace

class KeyedListModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setRows_data();
    void setRows();
    void viewKeepsItsCurrentRow();
};

void KeyedListModelTest::setRows_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("same rows") << "a b" << "a b" << QStringList{};
    QTest::newRow("first rows") << "" << "a b" << QStringList{"insert 0-1", "count"};
    QTest::newRow("all gone") << "a b" << "" << QStringList{"remove 0-1", "count"};
    QTest::newRow("one row's data") << "a b c" << "a b=2 c" << QStringList{"change 1-1"};
    QTest::newRow("two apart change") << "a b c" << "a=1 b c=3" << QStringList{"change 0-0", "change 2-2"};
    QTest::newRow("older rows in front") << "c d" << "a b c d" << QStringList{"insert 0-1", "count"};
    QTest::newRow("new rows behind") << "a b" << "a b c" << QStringList{"insert 2-2", "count"};
    QTest::newRow("row in the middle") << "a c" << "a b c" << QStringList{"insert 1-1", "count"};
    QTest::newRow("removed from the middle") << "a b c d" << "a d" << QStringList{"remove 1-2", "count"};
    // Rows a and c go, and the later one is reported first: removing row 2 leaves "a b d", so a is
    // still row 0 when its turn comes.
    QTest::newRow("removed apart") << "a b c d" << "b d" << QStringList{"remove 2-2", "remove 0-0", "count"};
    QTest::newRow("last row to the top") << "a b c" << "c a b" << QStringList{"move 2->0"};
    // Expressed as moves towards the front: "a b c" becomes "b a c" with 1->0 and then "b c a"
    // with 2->1.
    QTest::newRow("first row to the end") << "a b c" << "b c a" << QStringList{"move 1->0", "move 2->1"};
    // The change is reported after the move and therefore names the new row, 0, not the old row 1.
    QTest::newRow("moved and changed") << "a b" << "b=2 a" << QStringList{"move 1->0", "change 0-0"};
    // Three rows before and three after, so no "count" is expected although rows came and went.
    QTest::newRow("one gone one new") << "a b c" << "a c d" << QStringList{"remove 1-1", "insert 2-2"};
    QTest::newRow("all replaced") << "a b" << "c d e"
                                   << QStringList{"remove 0-1", "insert 0-2", "count"};
    // Rows cannot be matched by key when a key occurs twice, in the new rows here and in the old
    // rows below; both cases expect a reset.
    QTest::newRow("a key twice resets") << "a b" << "a a" << QStringList{"reset"};
    QTest::newRow("leaving a key twice resets") << "a a" << "a" << QStringList{"reset", "count"};
}

// Views hear exactly which rows came, went, moved or changed, and the model
// ends with the new rows.
void KeyedListModelTest::setRows()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, expected);

    LetterModel model;
    model.setRows(letterRows(before));
    // Attached before the second update, the tester checks the model's consistency as its signals
    // arrive and reports a violation as a failure of this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QStringList heard;
    const auto range = [](const char *what, int first, int last) {
        return QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last);
    };
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex &, int first, int last) { heard << range("insert", first, last); });
    connect(&model, &QAbstractItemModel::rowsRemoved, this,
            [&](const QModelIndex &, int first, int last) { heard << range("remove", first, last); });
    // Only the first moved row and the destination are recorded; the end of the moved range is
    // left out.
    connect(&model, &QAbstractItemModel::rowsMoved, this, [&](const QModelIndex &, int first, int, const QModelIndex &, int to) {
        heard << QStringLiteral("move %1->%2").arg(first).arg(to);
    });
    connect(&model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &from, const QModelIndex &to) {
        heard << range("change", from.row(), to.row());
    });
    connect(&model, &QAbstractItemModel::modelReset, this, [&] { heard << QStringLiteral("reset"); });
    // Recorded in the same list as the row signals, so the expected lists also fix that the count
    // is announced last.
    connect(&model, &KeyedListModelBase::countChanged, this, [&] { heard << QStringLiteral("count"); });

    model.setRows(letterRows(after));

    QCOMPARE(heard, expected);
    QCOMPARE(letterSpec(model.rows()), letterSpec(letterRows(after)));
    QCOMPARE(model.count(), int(letterRows(after).size()));
    // Reads each text through index and role, the way a view does, and compares it with the stored
    // row.
    for (int i = 0; i < model.rowCount(); ++i)
        QCOMPARE(model.index(i).data(LetterModel::TextRole).toString(), model.rows().at(i).text);
}

// A list view's current item stays on its row while rows are added, removed
// and reordered around it.
void KeyedListModelTest::viewKeepsItsCurrentRow()
{
    LetterModel model;
    model.setRows(letterRows("a b c d"));
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "ListView { width: 100; height: 400; delegate: Item { height: 20; width: 100 } }",
                      QUrl());
    // Declared last, the view is destroyed before the component, the engine and the model it uses.
    std::unique_ptr<QObject> view(component.createWithInitialProperties({{"model", QVariant::fromValue(&model)}}));
    QVERIFY2(view, qPrintable(component.errorString()));
    // Row 2 of "a b c d" is c, the row followed from here on.
    view->setProperty("currentIndex", 2);

    const auto reload = [&](const QString &layout) {
        model.setRows(letterRows(layout));
        // A ListView normally batches model changes until its next layout; forcing one makes the
        // new currentIndex readable at once.
        QMetaObject::invokeMethod(view.get(), "forceLayout");
    };
    // Two rows arrive in front, b goes and c gets a text, so c ends at row 3.
    reload(QStringLiteral("x y a c=seen d"));
    QCOMPARE(view->property("currentIndex").toInt(), 3);
    reload(QStringLiteral("d c a"));
    QCOMPARE(view->property("currentIndex").toInt(), 1);
    reload(QStringLiteral("c"));
    QCOMPARE(view->property("currentIndex").toInt(), 0);
}

VORLIX_TEST_MAIN_GUI(KeyedListModelTest)
#include "KeyedListModelTest.moc"
