// This computer's port allowlist file: reading as it stands, adding (range
// check, one entry per port, stable order by port, label kept as given),
// removing (nothing written when nothing drops), the file's shape, and the
// safety rules: a file that does not read survives an add (moved aside, never
// overwritten), and writes go through a unique temporary name under a lock.
// In a real user's home the allowlist is a link into a dotfiles repository:
// it stays one, and a named pipe or a huge file in its place reads as
// unreadable at once.

#include "support/AsyncWait.h"
#include "support/RealUserHome.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <LocalServers/PortAllowlistStore.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using Entry = PortAllowlistStore::Entry;
using Entries = QList<Entry>;
Q_DECLARE_METATYPE(Entries)

class PortAllowlistStoreTest : public QObject {
    Q_OBJECT

    QString m_path;

    void writeFile(const QByteArray &text)
    {
        QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QByteArray fileBytes() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QByteArray listed(const Entries &entries) { return PortAllowlistStore::encode(entries); }
    QStringList folderEntries() const
    {
        return QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private Q_SLOTS:
    void init()
    {
        m_path = TempHome::current()->path(QStringLiteral("allowlist-%1/port-allowlist.json")
                                               .arg(QString::fromLatin1(QTest::currentTestFunction())));
        QDir(QFileInfo(m_path).absolutePath()).removeRecursively();
    }

    void theDefaultFileIsInTheHome()
    {
        QCOMPARE(PortAllowlistStore().filePath(), TempHome::current()->vorlixHome() + QStringLiteral("/port-allowlist.json"));
    }

    void add_data()
    {
        QTest::addColumn<QByteArray>("before");  // "" for no file
        QTest::addColumn<qint64>("port");
        QTest::addColumn<QString>("label");
        QTest::addColumn<Entries>("after");
        QTest::newRow("first add creates folder and file") << QByteArray() << qint64(3000) << "web" << Entries{{3000, "web"}};
        QTest::newRow("lowest port") << QByteArray() << qint64(1) << "" << Entries{{1, ""}};
        QTest::newRow("highest port") << QByteArray() << qint64(65535) << "x" << Entries{{65535, "x"}};
        QTest::newRow("label kept as given") << QByteArray() << qint64(3000) << "  api \t" << Entries{{3000, "  api \t"}};
        QTest::newRow("same port replaces its label")
            << listed({{3000, "web"}}) << qint64(3000) << "api" << Entries{{3000, "api"}};
        QTest::newRow("hand edit: sorted, duplicates of others kept in order")
            << QByteArray(R"({"ports":[{"port":8080,"label":""},{"port":3000,"label":"a"},{"port":3000,"label":"b"}]})")
            << qint64(5173) << "" << Entries{{3000, "a"}, {3000, "b"}, {5173, ""}, {8080, ""}};
        QTest::newRow("every entry of the added port goes")
            << QByteArray(R"({"ports":[{"port":3000,"label":"a"},{"port":3000,"label":"b"}]})") << qint64(3000) << "c"
            << Entries{{3000, "c"}};
        QTest::newRow("descending file becomes ascending")
            << QByteArray(R"({"ports":[{"port":9000,"label":""},{"port":4000,"label":""}]})") << qint64(5000) << ""
            << Entries{{4000, ""}, {5000, ""}, {9000, ""}};
    }
    void add()
    {
        QFETCH(QByteArray, before);
        QFETCH(qint64, port);
        QFETCH(QString, label);
        QFETCH(Entries, after);
        if (!before.isEmpty())
            writeFile(before);
        const PortAllowlistStore store(m_path);
        const auto change = store.add(port, label);
        QVERIFY2(change.ok(), qPrintable(change.error.value_or(RelayFailure()).text()));
        QCOMPARE(change.entries, after);
        QVERIFY(!change.keptAsidePath);
        QCOMPARE(store.entries(), after);
        QCOMPARE(fileBytes(), listed(after));
    }

    void outOfRangeIsRefusedUntouched_data()
    {
        QTest::addColumn<qint64>("port");
        QTest::addColumn<QString>("message");
        QTest::newRow("0") << qint64(0) << "Port 0 must be an integer between 1 and 65535.";
        QTest::newRow("65536") << qint64(65536) << "Port 65536 must be an integer between 1 and 65535.";
        QTest::newRow("-1") << qint64(-1) << "Port -1 must be an integer between 1 and 65535.";
    }
    void outOfRangeIsRefusedUntouched()
    {
        QFETCH(qint64, port);
        QFETCH(QString, message);
        writeFile(listed({{3000, "web"}}));
        const auto change = PortAllowlistStore(m_path).add(port, QStringLiteral("x"));
        QVERIFY(change.error);
        QCOMPARE(change.error->text(), message);
        QCOMPARE(fileBytes(), listed({{3000, "web"}}));
    }

    void remove_data()
    {
        QTest::addColumn<QByteArray>("before");  // "" for no file
        QTest::addColumn<qint64>("port");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<Entries>("after");
        const QByteArray handEdited(R"({"ports":[{"port":8080,"label":""},{"port":3000,"label":"a"},{"port":3000,"label":"b"}]})");
        QTest::newRow("every entry of the port, order kept") << handEdited << qint64(3000) << true << Entries{{8080, ""}};
        QTest::newRow("the last one leaves an empty list")
            << listed({{3000, "web"}}) << qint64(3000) << true << Entries{};
        QTest::newRow("descending stays descending")
            << QByteArray(R"({"ports":[{"port":9000,"label":""},{"port":5000,"label":""},{"port":4000,"label":""}]})")
            << qint64(5000) << true << Entries{{9000, ""}, {4000, ""}};
        QTest::newRow("no range check") << listed({{3000, "web"}}) << qint64(-7) << false << Entries{{3000, "web"}};
    }
    void remove()
    {
        QFETCH(QByteArray, before);
        QFETCH(qint64, port);
        QFETCH(bool, removed);
        QFETCH(Entries, after);
        writeFile(before);
        const auto change = PortAllowlistStore(m_path).remove(port);
        QVERIFY(change.ok());
        QCOMPARE(change.removed, removed);
        QCOMPARE(change.entries, after);
        // Nothing dropped: the file keeps its bytes.
        QCOMPARE(fileBytes(), removed ? listed(after) : before);
    }

    void removeOnAMissingFileCreatesNothing()
    {
        const auto change = PortAllowlistStore(m_path).remove(3000);
        QVERIFY(change.ok());
        QVERIFY(!change.removed);
        QVERIFY(change.entries.isEmpty());
        QVERIFY(!QFileInfo::exists(QFileInfo(m_path).absolutePath()));
    }

    void theFileShape()
    {
        writeFile(R"({"ports":[{"port":3000,"label":"web","note":"mine"}],"owner":"me"})");
        QCOMPARE(PortAllowlistStore(m_path).entries(), (Entries{{3000, "web"}}));
        QVERIFY(PortAllowlistStore(m_path).add(4000, QStringLiteral("api")).ok());
        const auto json = nlohmann::json::parse(fileBytes().toStdString());
        // Members the format does not define are not written back; "label" comes before "port".
        QVERIFY(json == nlohmann::json::parse(R"({"ports":[{"label":"web","port":3000},{"label":"api","port":4000}]})"));
        QVERIFY(fileBytes().indexOf("\"label\"") < fileBytes().indexOf("\"port\""));
        QVERIFY(fileBytes().contains('\n'));
    }

    void filesThatDoNotReadAreEmpty_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not JSON") << QByteArray("ports: 3000");
        QTest::newRow("no ports") << QByteArray(R"({"port":3000})");
        QTest::newRow("entry without label") << QByteArray(R"({"ports":[{"port":3000}]})");
        QTest::newRow("port as text") << QByteArray(R"({"ports":[{"port":"3000","label":""}]})");
        QTest::newRow("label as number") << QByteArray(R"({"ports":[{"port":3000,"label":7}]})");
    }
    void filesThatDoNotReadAreEmpty()
    {
        QFETCH(QByteArray, text);
        writeFile(text);
        const auto contents = PortAllowlistStore(m_path).read();
        QCOMPARE(contents.state, PortAllowlistStore::FileState::Unreadable);
        QVERIFY(!contents.problem.isEmpty());
        QVERIFY(contents.entries.isEmpty());
    }

    // A hand-edited file that does not read is a list the user cares about:
    // an add never overwrites it; it is moved aside, intact, and said so.
    void aCorruptAllowlistSurvivesAnAdd()
    {
        const QByteArray corrupt(R"({"ports":[{"port":3000,"label":"web"},{"port":5173,"label":"vite"}],)");
        writeFile(corrupt);
        const auto change = PortAllowlistStore(m_path).add(8080, QStringLiteral("api"));
        QVERIFY2(change.ok(), qPrintable(change.error.value_or(RelayFailure()).text()));
        QVERIFY(change.keptAsidePath);
        QFile aside(*change.keptAsidePath);
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), corrupt);
        QCOMPARE(QFileInfo(*change.keptAsidePath).absolutePath(), QFileInfo(m_path).absolutePath());
        QCOMPARE(change.entries, (Entries{{8080, "api"}}));
        QCOMPARE(fileBytes(), listed({{8080, "api"}}));
        // A remove finds nothing to drop in it and writes nothing.
        writeFile(corrupt);
        const auto removal = PortAllowlistStore(m_path).remove(3000);
        QVERIFY(!removal.removed);
        QCOMPARE(fileBytes(), corrupt);
    }

    // The list kept in a dotfiles repository and linked into place: read
    // through the link, and every change written to the linked file, which
    // keeps its mode; the link stays a link.
    void aLinkedAllowlistStaysALink()
    {
        RealUserHome user;
        const PortAllowlistStore store(user.allowlist());
        QCOMPARE(store.entries(), (Entries{{8000, "docs"}}));
        QVERIFY(store.add(3000, QStringLiteral("web")).ok());
        QVERIFY(store.remove(8000).removed);
        QCOMPARE(user.brokenLinks(), QStringList());
        const QString linked = user.dotfile(QStringLiteral("vorlix/port-allowlist.json"));
        QCOMPARE(RealUserHome::contents(linked), listed({{3000, "web"}}));
        QCOMPARE(RealUserHome::modeOf(linked), 0600);
    }

    // Something at the allowlist's path that is no small file: it reads as
    // unreadable at once (never a wait), and an add moves it aside.
    void aPipeOrAHugeFileIsUnreadableAtOnce_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("a named pipe") << true;
        QTest::newRow("100 MB") << false;
    }
    void aPipeOrAHugeFileIsUnreadableAtOnce()
    {
        QFETCH(bool, pipe);
        pipe ? RealUserHome::placeFifo(m_path) : RealUserHome::placeHugeFile(m_path);
        const PortAllowlistStore store(m_path);
        const auto contents = store.read();
        QCOMPARE(contents.state, PortAllowlistStore::FileState::Unreadable);
        QVERIFY(!contents.problem.isEmpty());
        QCOMPARE(AsyncWait::wait(store.readAsync()).state, PortAllowlistStore::FileState::Unreadable);
        const auto change = store.add(3000, QStringLiteral("web"));
        QVERIFY2(change.ok(), qPrintable(change.error.value_or(RelayFailure()).text()));
        QVERIFY(change.keptAsidePath);
        QCOMPARE(store.entries(), (Entries{{3000, "web"}}));
    }

    // Many writers at once: each change is made on the list the previous one
    // wrote (none is lost), and no temporary file is left behind.
    void writesAreSerialisedAndLeaveNoTemporaryFiles()
    {
        const PortAllowlistStore store(m_path);
        QList<QFuture<PortAllowlistStore::Change>> adds;
        for (int port = 3000; port < 3040; ++port)
            adds << QtConcurrent::run([store, port] { return store.add(port, QStringLiteral("p%1").arg(port)); });
        for (auto &add : adds)
            QVERIFY(add.result().ok());
        QCOMPARE(store.entries().size(), 40);
        const QStringList files = folderEntries();
        QCOMPARE(files, (QStringList{QStringLiteral("port-allowlist.json"), QStringLiteral("port-allowlist.json.lock")}));
    }
};

VORLIX_TEST_MAIN_CORE(PortAllowlistStoreTest)
#include "PortAllowlistStoreTest.moc"
