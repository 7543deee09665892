// How the board writes a task's times and timeline: relay timestamps read
// strictly, ages and the Created/Updated date in English whatever the app
// language, the worker's completion prefix, each timeline line's kind, and
// how a card's footer fits its column.
#include "support/TestMain.h"

#include <Foundation/LanguageManager.h>
#include <TaskBoard/FooterPlan.h>
#include <TaskBoard/TaskTimelineModel.h>
#include <TaskBoard/TaskTimestamp.h>

#include <QAbstractItemModelTester>
#include <QTest>
#include <QTimeZone>

// Checks the functions that turn a task's raw times, results and events into the text and layout a
// card shows. Qt Test runs a slot once for each row of the slot with the same name plus "_data",
// and runs slots in the order they are declared. The slots call static functions directly, except
// the reload test, which fills a live model and records its signals. The shared state is the
// process time zone and the app language: the date test sets both and puts only the language back.
class TaskTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timestampsReadStrictly_data()
    {
        // Each row streams its values in column order, and QFETCH looks them up by these exact
        // names and types, so a renamed or retyped column must change in both slots.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::newRow("Z") << "2024-05-01T10:00:00Z" << true;
        QTest::newRow("fraction") << "2024-05-01T10:00:00.123Z" << true;
        QTest::newRow("offset") << "2024-05-01T12:00:00+02:00" << true;
        QTest::newRow("bare date") << "2024-05-01" << false;
        QTest::newRow("no zone") << "2024-05-01T10:00:00" << false;
        QTest::newRow("space for T") << "2024-05-01 10:00:00Z" << false;
        QTest::newRow("offset without colon") << "2024-05-01T10:00:00+0200" << false;
        QTest::newRow("no seconds") << "2024-05-01T10:00Z" << false;
        QTest::newRow("month 13") << "2024-13-01T10:00:00Z" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("text") << "yesterday" << false;
    }
    void timestampsReadStrictly()
    {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        // Both functions return an optional and must agree: a text that one refuses, such as
        // "2024-13-01T10:00:00Z", may not get a display time from the other.
        QCOMPARE(TaskTimestamp::parse(text).has_value(), reads);
        QCOMPARE(TaskTimestamp::displayTime(text).has_value(), reads);
    }

    void ages_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("age");
        QTest::newRow("59 s") << qint64(59) << "now";
        QTest::newRow("60 s") << qint64(60) << "1m";
        // Ages are cut down to whole units, not rounded: 3599 s is 59.98 minutes and reads "59m",
        // just as 86399 s is 23.99 hours and reads "23h".
        QTest::newRow("3599 s") << qint64(3599) << "59m";
        QTest::newRow("3600 s") << qint64(3600) << "1h";
        QTest::newRow("a second short of a day") << qint64(86399) << "23h";
        QTest::newRow("a day") << qint64(86400) << "1d";
        // A stamp later than the reader's clock gives "now" instead of a negative age.
        QTest::newRow("5 minutes ahead") << qint64(-300) << "now";
    }
    void ages()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, age);
        // The same instant as the stamps below, so adding secondsAgo gives the reader's clock:
        // 3599 makes it 10:59:59.
        const QDateTime at(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc());
        QCOMPARE(TaskTimestamp::relative(QStringLiteral("2024-05-01T10:00:00Z"), at.addSecs(secondsAgo)), age);
        // One second more, less the .123 fraction, leaves secondsAgo + 0.877 s. The 59 s row is
        // then 59.877 s old and must still read "now"; rounding up to 60 would give "1m".
        QCOMPARE(TaskTimestamp::relative(QStringLiteral("2024-05-01T10:00:00.123Z"), at.addSecs(secondsAgo + 1)), age);
    }

    // "MMM d, yyyy · h:mm AM" in English, also under a German app language.
    void dateLinesAreEnglish()
    {
        // The expected hours are UTC hours, so the zone is pinned to make them hold on a machine
        // set to another one.
        qputenv("TZ", "UTC");
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        QCOMPARE(TaskTimestamp::displayTime(QStringLiteral("2025-03-05T15:07:09.123Z")), QStringLiteral("Mar 5, 2025 · 3:07 PM"));
        QCOMPARE(TaskTimestamp::displayTime(QStringLiteral("2025-03-05T15:07:09Z")), QStringLiteral("Mar 5, 2025 · 3:07 PM"));
        // 09:07 at +02:00 is 07:07 UTC, so the offset is applied and not just dropped.
        QCOMPARE(TaskTimestamp::displayTime(QStringLiteral("2025-03-05T09:07:09+02:00")), QStringLiteral("Mar 5, 2025 · 7:07 AM"));
        // The language manager is shared by the whole process, and later slots compare English
        // labels such as "OWNER ASK".
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
    }

    void donePrefix_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("detail");
        QTest::newRow("check prefix") << "  ✓ done: Fixed the header\n" << "Fixed the header";
        QTest::newRow("only the prefix") << "✓ done:" << "";
        // The check prefix is taken off first and the plain "done:" second, so this text loses
        // both.
        QTest::newRow("both") << "✓ done: done: x" << "x";
        // Each prefix is tried once, in that order. The text does not start with the check, so
        // only "done:" goes and the check behind it stays.
        QTest::newRow("check second") << "done: ✓ done: x" << "✓ done: x";
        QTest::newRow("capital") << "Done: x" << "Done: x";
    }
    void donePrefix()
    {
        QFETCH(QString, result);
        QFETCH(QString, detail);
        QCOMPARE(TaskTimelineModel::stripDonePrefix(result), detail);
    }

    void timelineLines()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        RelayTaskEvent created;
        created.type = RelayTaskEventType::Created;
        created.actor = QStringLiteral("ann");
        created.body = QStringLiteral("Fix login");
        // A creation time that can't be read costs the line only its age; the label and headline
        // are still made.
        created.createdAt = QStringLiteral("nonsense");
        auto line = TaskTimelineModel::line(TaskTimelineEntry::event(created), now);
        QCOMPARE(line.kindLabel, QStringLiteral("OWNER ASK"));
        QCOMPARE(line.headline, QStringLiteral("Fix login"));
        QVERIFY(line.detail.isEmpty());
        QVERIFY(line.age.isEmpty());

        // A copy that differs only in type and body, so the move of the body from headline to
        // detail comes from the type.
        RelayTaskEvent note = created;
        note.type = RelayTaskEventType::Note;
        note.body = QStringLiteral("Retry");
        line = TaskTimelineModel::line(TaskTimelineEntry::event(note), now);
        QCOMPARE(line.kindLabel, QStringLiteral("NOTE"));
        QCOMPARE(line.tint, Tone::Muted);
        QVERIFY(line.headline.isEmpty());
        QCOMPARE(line.detail, QStringLiteral("Retry"));

        RelayTaskItem child;
        child.title = QStringLiteral("Header");
        child.status = RelayTaskStatus::Verified;
        child.result = QStringLiteral("✓ done: ok");
        line = TaskTimelineModel::line(TaskTimelineEntry::childResult(child), now);
        QCOMPARE(line.kindLabel, QStringLiteral("RESULT"));
        QCOMPARE(line.symbol, QStringLiteral("checkmark.seal.fill"));
        QVERIFY(line.who.isEmpty());
        QCOMPARE(line.detail, QStringLiteral("ok"));
        // The result text stays the same; the changed status alone must turn "RESULT" into "WORK".
        child.status = RelayTaskStatus::NeedsFix;
        child.agentTeam = QStringLiteral("core");
        line = TaskTimelineModel::line(TaskTimelineEntry::childResult(child), now);
        QCOMPARE(line.kindLabel, QStringLiteral("WORK"));
        QCOMPARE(line.tint, Tone::Orange);
        QCOMPARE(line.who, QStringLiteral("core"));
    }

    // A reload of the shown timeline tells the rail only the lines that came
    // or changed (the former last line no longer ends the rail), so the rail
    // keeps its delegates and scroll position.
    void timelineReloadTellsOnlyWhatChanged()
    {
        const auto notes = [](const QStringList &ids) {
            QList<TaskTimelineEntry> entries;
            for (const QString &id : ids) {
                RelayTaskEvent note;
                note.id = id;
                note.type = RelayTaskEventType::Note;
                note.body = QStringLiteral("note ") + id;
                entries.append(TaskTimelineEntry::event(note));
            }
            return entries;
        };
        TaskTimelineModel model;
        // Filled before the tester and the connections exist, so the first load leaves nothing in
        // the recorded signals.
        model.setEntries(QStringLiteral("t1"), notes({"a", "b"}));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList heard;
        // Recorded so that a model rebuilt from scratch fails the comparison, even though its
        // final rows would be right.
        connect(&model, &QAbstractItemModel::modelReset, this, [&] { heard << QStringLiteral("reset"); });
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &, int first, int last) { heard << QStringLiteral("insert %1-%2").arg(first).arg(last); });
        connect(&model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &from, const QModelIndex &to) {
            heard << QStringLiteral("change %1-%2").arg(from.row()).arg(to.row());
        });

        model.setEntries(QStringLiteral("t1"), notes({"a", "b", "c"}));

        // The new row 2 is announced before row 1 changes. Row 1 changes because "b" is no longer
        // last; row 0 is untouched and must stay silent.
        QCOMPARE(heard, (QStringList{"insert 2-2", "change 1-1"}));
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.index(1).data(TaskTimelineModel::IsLastRole).toBool(), false);
        QCOMPARE(model.index(2).data(TaskTimelineModel::IsLastRole).toBool(), true);
        QCOMPARE(model.index(2).data(TaskTimelineModel::DetailRole).toString(), QStringLiteral("note c"));
    }

    // The review count goes first; chips then shrink, never below 0.7.
    void footerPlans()
    {
        const QString shortChip = QStringLiteral("core");
        QCOMPARE(FooterPlan::compute(300, {shortChip}, std::nullopt, std::nullopt), (FooterPlan{false, 1.0}));
        // Too narrow for chip and button at full size, so the scale stops at its floor of 0.7.
        QCOMPARE(FooterPlan::compute(66, {shortChip}, std::nullopt, QStringLiteral("Verify")), (FooterPlan{false, 0.7}));
        // With no chips there is nothing to shrink, and the scale stays 1.0.
        QCOMPARE(FooterPlan::compute(300, {}, std::nullopt, QStringLiteral("Verify")), (FooterPlan{false, 1.0}));
        const QStringList chips{QStringLiteral("12/20 done"), QStringLiteral("frontend-team")};
        const QString review = QStringLiteral("2 to review");
        QCOMPARE(FooterPlan::compute(400, chips, review, std::nullopt), (FooterPlan{true, 1.0}));
        // Half the width of the case above plus a button: dropping the review count is not enough,
        // so the chips shrink as well.
        const FooterPlan narrow = FooterPlan::compute(200, chips, review, QStringLiteral("Verify all"));
        QVERIFY(!narrow.showsSecondary);
        QVERIFY(narrow.scale >= 0.7 && narrow.scale < 1.0);
        // With no label, what remains is the width the button takes around its text.
        QCOMPARE(FooterPlan::verifyButtonNaturalWidth(QString()), 25.0);
    }
};

VORLIX_TEST_MAIN_GUI(TaskTextTest)
#include "TaskTextTest.moc"
