// The task file local tools keep: where it is (the user's home directory,
// whatever the app's home folder), what of it the board shows, and that a
// file cut short, a named pipe or a huge file in its place is unreadable at
// once, never an empty list; no file at all is an empty list.
#include "support/AsyncWait.h"
#include "support/RealUserHome.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <TaskBoard/LocalTaskFile.h>

#include <QDir>
#include <QFile>
#include <QTest>

class LocalTaskFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void contents_data()
    {
        QTest::addColumn<QByteArray>("file");
        // None: the file is unreadable.
        QTest::addColumn<std::optional<QStringList>>("titles");
        QTest::newRow("tasks in file order") << QByteArray(R"({"version":1,"tasks":[{"id":"a","title":"A"},{"id":"b","title":"B"}]})")
                                             << std::optional<QStringList>(QStringList{"A", "B"});
        QTest::newRow("empty list") << QByteArray(R"({"version":1,"tasks":[]})") << std::optional<QStringList>(QStringList());
        QTest::newRow("no version: nothing") << QByteArray(R"({"tasks":[{"id":"a"}]})") << std::optional<QStringList>();
        QTest::newRow("version not a whole number") << QByteArray(R"({"version":1.5,"tasks":[{"id":"a"}]})") << std::optional<QStringList>();
        QTest::newRow("one element a number: nothing") << QByteArray(R"({"version":1,"tasks":[{"id":"a"},3]})") << std::optional<QStringList>();
        QTest::newRow("not JSON") << QByteArray("{version") << std::optional<QStringList>();
        QTest::newRow("cut short while a tool saves it")
            << QByteArray(R"({"version":1,"tasks":[{"id":"a","title":"A"},{"id":"b","title":"B"}]})").left(60)
            << std::optional<QStringList>();
        QTest::newRow("top-level work hidden, other types kept")
            << QByteArray(R"({"version":2,"tasks":[{"id":"w","title":"W","taskType":"work"},
                              {"id":"c","title":"C","taskType":"work","parentId":"d"},
                              {"id":"d","title":"D","taskType":"demand"},{"id":"n","title":"N","taskType":"chore","parentId":"d"},
                              {"id":"x","title":"X"}]})")
            << std::optional<QStringList>(QStringList{"C", "D", "N", "X"});
        QTest::newRow("fields of the wrong type fall back") << QByteArray(R"({"version":1,"tasks":[{"id":"a","title":7,"status":"done"}]})")
                                                           << std::optional<QStringList>(QStringList{"(untitled)"});
    }
    void contents()
    {
        QFETCH(QByteArray, file);
        QFETCH(std::optional<QStringList>, titles);
        const std::optional<QList<RelayTaskItem>> decoded = LocalTaskFile::decode(file);
        QCOMPARE(decoded.has_value(), titles.has_value());
        QStringList shown;
        for (const RelayTaskItem &task : decoded.value_or(QList<RelayTaskItem>())) {
            shown << task.title;
            QCOMPARE(task.status, RelayTaskStatus::New);
        }
        QCOMPARE(shown, titles.value_or(QStringList()));
    }

    // The file sits in the user's home directory even when the app's home
    // folder is elsewhere; a missing file is an empty list.
    void fixedLocation()
    {
        TempHome &home = *TempHome::current();
        home.setEnv("VORLIX_HOME", home.path(QStringLiteral("elsewhere")));
        QCOMPARE(LocalTaskFile::path(), home.home() + QStringLiteral("/.vorlix/task-board/local.json"));
        QVERIFY(LocalTaskFile::read().tasks.isEmpty());
        QVERIFY(!LocalTaskFile::read().unreadable);
        QVERIFY(QDir().mkpath(home.home() + QStringLiteral("/.vorlix/task-board")));
        QFile file(LocalTaskFile::path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"version":1,"tasks":[{"id":"a","title":"Local"}]})");
        file.close();
        QCOMPARE(LocalTaskFile::read().tasks.size(), 1);
        // A folder in its place reads as nothing, and is unreadable.
        QVERIFY(QFile::remove(LocalTaskFile::path()));
        QVERIFY(QDir().mkpath(LocalTaskFile::path()));
        QVERIFY(LocalTaskFile::read().tasks.isEmpty());
        QVERIFY(LocalTaskFile::read().unreadable);
    }

    void somethingElseInItsPlaceIsNothing_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("a named pipe") << true;
        QTest::newRow("100 MB") << false;
    }
    void somethingElseInItsPlaceIsNothing()
    {
        QFETCH(bool, pipe);
        pipe ? RealUserHome::placeFifo(LocalTaskFile::path()) : RealUserHome::placeHugeFile(LocalTaskFile::path());
        QVERIFY(LocalTaskFile::read().tasks.isEmpty());
        QVERIFY(LocalTaskFile::read().unreadable);
        const LocalTaskFile::Reading reading = AsyncWait::wait(LocalTaskFile::readAsync());
        QVERIFY(reading.tasks.isEmpty());
        QVERIFY(reading.unreadable);
    }
};

VORLIX_TEST_MAIN_CORE(LocalTaskFileTest)
#include "LocalTaskFileTest.moc"
