/*
 * Checks how dropped files and folders are staged as copies below an uploads root, with one folder
 * per pane and a batch folder inside it for each staging call. The tests build real files, links
 * and pipes under a temporary folder, run inspect, stage or cleanExpired on them, then read names,
 * contents and modes back from disk. The helper stager() gives the same root each time, so a test
 * finds the results of one call on disk before the next. The folder is emptied before each test
 * and data row. Name and quoting rules are checked through static functions, without any files.
 */
#include "DropTestFiles.h"
#include "support/TestMain.h"

#include <TerminalViewer/LocalPaneUploadStager.h>

#include <DesktopIsolationCore/DesktopIsolation.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using Stager = LocalPaneUploadStager;

namespace {

// Has to return void, because a failing QVERIFY leaves the function with a plain return. The
// parent folders are made first, so a test can name a deep path such as tree/sub/inner.txt in one
// call.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

int modeOf(const QString &path)
{
    // stat follows links, so a link would report the mode of its target. The mask keeps the
    // permission bits together with setuid, setgid and sticky, so a stray special bit also fails a
    // comparison with 0700 or 0600. A failed stat gives -1, which no real mode equals.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Runs `call` and returns the error it threw (none: an InvalidSource-free
// FileSystem error with the message "no error", which no check expects).
template <typename Call>
Stager::Error thrownBy(Call call)
{
    try {
        // Only Stager::Error is caught; an exception of another type passes through to the test
        // runner.
        call();
    } catch (const Stager::Error &error) {
        return error;
    }
    return {Stager::ErrorKind::FileSystem, QStringLiteral("no error")};
}

// Keeps the order of the paths, which matters because staged names are numbered by position and
// the tests index the result the same way.
QList<QUrl> urls(const QStringList &paths)
{
    QList<QUrl> list;
    for (const QString &path : paths)
        list.append(QUrl::fromLocalFile(path));
    return list;
}

} // namespace

class LocalPaneUploadStagerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    // The root is only named here, not created, so a test that needs it on disk beforehand makes
    // it itself. It lies two levels below home, which lets the "home" refusal offer a folder that
    // contains the root.
    Stager stager() const { return Stager(path(QStringLiteral("home/.vorlix/uploads"))); }

private slots:
    // QtTest calls init before each test function and again for each data row. Removing and
    // remaking the same path keeps m_dir usable while dropping leftovers, such as the _1 folder
    // that several rows use.
    void init() { QVERIFY(QDir(m_dir.path()).removeRecursively() && QDir().mkpath(m_dir.path())); }

    void namesAndQuoting_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pane %3") << "pane" << QStringList{"%3"} << "_3";
        QTest::newRow("pane main:1.2") << "pane" << QStringList{"main:1.2"} << "main_1_2";
        QTest::newRow("pane keeps - and _") << "pane" << QStringList{"a-b_c"} << "a-b_c";
        // An apostrophe cannot stand inside single quotes in a shell, so the quoted text is
        // closed, an escaped apostrophe added and the quotes reopened: it's becomes 'it'\''s'.
        // Each path is quoted by itself and a single space parts them.
        QTest::newRow("quote space and apostrophe")
            << "quote" << QStringList{"/tmp/a b", "/tmp/it's"} << "'/tmp/a b' '/tmp/it'\\''s'";
        QTest::newRow("quote nothing") << "quote" << QStringList{} << "";
        // Newline, escape and carriage return each become one underscore, while the printable rest
        // of the sequence, [0m, stays. The next row covers the same rule for U+0085 and the delete
        // character.
        QTest::newRow("name newline and escape") << "name" << QStringList{"a\nb\x1b[0m\rc"} << "a_b_[0m_c";
        QTest::newRow("name C1 and delete") << "name" << QStringList{QString::fromUtf8("x\u0085y\x7fz")} << "x_y_z";
        QTest::newRow("name unicode kept") << "name" << QStringList{QString::fromUtf8("résumé ü.pdf")}
                                           << QString::fromUtf8("résumé ü.pdf");
        // A clean name keeps its own; cleaned ones that meet another get a number.
        QTest::newRow("names apart") << "unique" << QStringList{"a\x01.txt", "a_.txt", "a\x02.txt", "b\x1b", ".\x01"}
                                     << "a_-2.txt|a_.txt|a_-3.txt|b_|._";
    }
    void namesAndQuoting()
    {
        // The kind column picks the static function under test. The pane and name rows use only
        // the first input, while quote and unique take the whole list, with the unique names
        // joined by a bar to compare them as one string.
        QFETCH(QString, kind);
        QFETCH(QStringList, input);
        QFETCH(QString, expected);
        if (kind == QLatin1String("pane"))
            QCOMPARE(Stager::paneFolderName(input.first()), expected);
        else if (kind == QLatin1String("quote"))
            QCOMPARE(Stager::quotedInput(urls(input)), expected);
        else if (kind == QLatin1String("unique"))
            QCOMPARE(Stager::uniqueStagedNames(input).join(QLatin1Char('|')), expected);
        else
            QCOMPARE(Stager::stagedName(input.first()), expected);
    }

    // Covers one staging call from end to end: the sizes announced beforehand, the folder layout,
    // which entries of a tree are taken, and the modes of the copies.
    void stagesFilesAndFoldersPrivately()
    {
        // Two sources share the name a.txt on purpose. They end up as 1-a.txt and 2-a.txt, so the
        // position in front is what keeps them apart in the batch.
        writeFile(path("one/a.txt"), "first");
        writeFile(path("two/a.txt"), "second");
        writeFile(path("tree/sub/.hidden"), "h");
        writeFile(path("tree/sub/inner.txt"), "inner");
        QVERIFY(QFile::link(path("tree/sub/inner.txt"), path("tree/link-in-tree")));
        writeFile(path("outside/secret.txt"), "secret");
        QVERIFY(QFile::link(path("outside/secret.txt"), path("tree/link-out")));
        QVERIFY(QFile::link(path("nowhere"), path("tree/dangling")));
        // The pipe is there to be left out: opening a pipe for reading blocks until something
        // opens it for writing, so a copy that tried would hang the test.
        QVERIFY(::mkfifo(QFile::encodeName(path("tree/pipe")).constData(), 0600) == 0);
        writeFile(path("tree/bad\nname"), "n");

        const auto s = stager();
        const auto inspection = s.inspect(urls({path("one/a.txt"), path("tree")}));
        // The terms are first (5), .hidden (1), inner.txt (5), the link to inner.txt counted with
        // its content (5) and the badly named file (1), 17 in all. The outward link, the dangling
        // link and the pipe add nothing. folderBytes leaves out the 5 bytes of the top-level file,
        // which makes 12.
        QCOMPARE(inspection.totalBytes, 5 + 1 + 5 + 5 + 1);
        QCOMPARE(inspection.folderBytes, 1 + 5 + 5 + 1);

        const QList<QUrl> staged =
            s.stage(urls({path("one/a.txt"), path("two/a.txt"), path("tree")}), QStringLiteral("%3"), {});
        QCOMPARE(staged.size(), 3);
        // The batch folder is the parent of each staged item, and its own parent is the pane
        // folder, where %3 has become _3.
        const QString batch = QFileInfo(staged.at(0).toLocalFile()).absolutePath();
        QCOMPARE(QFileInfo(batch).absolutePath(), QDir(s.root()).filePath("_3"));
        // Digits, a dash and an upper-case UUID without braces. Clean-up recognises batches by
        // this shape, so a change to the name has to be made on both sides.
        QVERIFY(QFileInfo(batch).fileName().contains(QRegularExpression("^[0-9]+-[0-9A-F-]{36}$")));
        QCOMPARE(QFileInfo(staged.at(0).toLocalFile()).fileName(), QStringLiteral("1-a.txt"));
        QCOMPARE(QFileInfo(staged.at(1).toLocalFile()).fileName(), QStringLiteral("2-a.txt"));
        QCOMPARE(QFileInfo(staged.at(2).toLocalFile()).fileName(), QStringLiteral("3-tree"));

        const QDir tree(staged.at(2).toLocalFile());
        // Hidden and System are needed for the check to mean something: without System, QDir
        // leaves out pipes and dangling links, and a wrongly staged one would go unseen.
        QStringList names = tree.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.sort();
        // The link inside the tree is staged with its content; the link out
        // of it, the dangling link and the pipe are not; the name loses its
        // newline.
        QCOMPARE(names, (QStringList{"bad_name", "link-in-tree", "sub"}));
        // The staged entry must be a real file, since a link would still depend on the source tree
        // after staging.
        QVERIFY(!QFileInfo(tree.filePath("link-in-tree")).isSymLink());
        QFile copiedLink(tree.filePath("link-in-tree"));
        QVERIFY(copiedLink.open(QIODevice::ReadOnly));
        QCOMPARE(copiedLink.readAll(), QByteArray("inner"));
        QVERIFY(QFileInfo::exists(tree.filePath("sub/.hidden")));

        // Every folder level made by the call is checked, from the pane folder down to a subfolder
        // of the tree, because access to a file depends on all the folders above it.
        for (const QString &folder : {batch, tree.path(), tree.filePath("sub"), QDir(s.root()).filePath("_3")})
            QCOMPARE(modeOf(folder), 0700);
        for (const QString &file : {staged.at(0).toLocalFile(), tree.filePath("sub/inner.txt")})
            QCOMPARE(modeOf(file), 0600);
    }

    // Entries whose names differ only by control characters are all staged,
    // under names that stay apart; a clean name is never taken from its file.
    void namesCleanedAlikeStayApart()
    {
        writeFile(path("mixed/a\x01.txt"), "one");
        writeFile(path("mixed/a\x02.txt"), "two");
        writeFile(path("mixed/a_.txt"), "clean");
        const auto staged = stager().stage(urls({path("mixed")}), QStringLiteral("%5"), {});
        const QDir copy(staged.first().toLocalFile());
        QStringList names = copy.entryList(QDir::Files);
        names.sort();
        // The dash sorts before the dot, so both numbered names come ahead of a_.txt and the clean
        // file is at index 2.
        QCOMPARE(names, (QStringList{"a_-2.txt", "a_-3.txt", "a_.txt"}));
        QStringList contents;
        for (const QString &name : names) {
            QFile file(copy.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            contents << QString::fromUtf8(file.readAll());
        }
        QCOMPARE(contents.at(2), QStringLiteral("clean"));
        // Which of the two cleaned files gets -2 and which -3 is left open, so their contents are
        // compared as a sorted set. Only the clean file is tied to its name.
        contents.sort();
        QCOMPARE(contents, (QStringList{"clean", "one", "two"}));
    }

    // Links inside a folder are copied as what they lead to: the entries are
    // counted as the copy meets them, however many times a folder is reached.
    void entriesCountedAsTheCopyMeetsThem()
    {
        DropTestFiles::linkedFolders(path("linked"), 3, 4);
        writeFile(path("single.txt"), "s");
        const auto s = stager();
        const auto inspection = s.inspect(urls({path("single.txt"), path("linked")}));
        const auto staged = s.stage(urls({path("single.txt"), path("linked")}), QStringLiteral("%6"), {});
        qint64 copied = 0;
        // The iterator is not told to follow links, so it reaches the full count only if the copy
        // holds real folders where the source had links. It starts at the staged folder, so
        // single.txt is left out. The expected sum is 3 + 36 + 8 + 1 = 48.
        QDirIterator entries(staged.at(1).toLocalFile(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            entries.next();
            ++copied;
        }
        // level-1: 4 links to level-2, each with 4 links to level-3 and its file.
        QCOMPARE(copied, qint64(3 + 4 * (1 + 4 * 2) + 4 * 2 + 1));
        // The count announced before copying has to equal what the copy produced, repeated folders
        // included.
        QCOMPARE(inspection.folderEntries, copied);
    }

    void progressPerChunk()
    {
        // Three times 1048576 bytes gives a report after each third.
        writeFile(path("big.bin"), QByteArray(3 * 1048576, 'x'));
        writeFile(path("empty1"), {});
        writeFile(path("empty2"), {});
        const auto s = stager();

        QList<double> reports;
        s.stage(urls({path("big.bin")}), QStringLiteral("p"), [&](double f) { reports.append(f); });
        // The last 1.0 comes twice: once for the third chunk and once more to close the call.
        QCOMPARE(reports, (QList<double>{1.0 / 3.0, 2.0 / 3.0, 1.0, 1.0}));

        reports.clear();
        const auto staged = s.stage(urls({path("empty1"), path("empty2")}), QStringLiteral("p"),
                                    [&](double f) { reports.append(f); });
        // With two empty files there are no bytes to divide by, and the callback gets just the
        // closing 1.0. The empty files are still created, with the same private mode.
        QCOMPARE(reports, (QList<double>{1.0}));
        QCOMPARE(QFileInfo(staged.at(0).toLocalFile()).size(), 0);
        QCOMPARE(modeOf(staged.at(0).toLocalFile()), 0600);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("setup");
        // The error kind travels as an int, so the enum need not be registered as a metatype for
        // QFETCH.
        QTest::addColumn<int>("kind");
        QTest::newRow("no sources") << "none" << int(Stager::ErrorKind::InvalidSource);
        QTest::newRow("web address") << "web" << int(Stager::ErrorKind::InvalidSource);
        QTest::newRow("link to an ancestor") << "cycle" << int(Stager::ErrorKind::DirectoryCycle);
        QTest::newRow("folder holding the root") << "home" << int(Stager::ErrorKind::InvalidSource);
        QTest::newRow("the root itself") << "root" << int(Stager::ErrorKind::InvalidSource);
        QTest::newRow("the pane's own folder") << "pane" << int(Stager::ErrorKind::InvalidSource);
        QTest::newRow("a named pipe") << "fifo" << int(Stager::ErrorKind::InvalidSource);
        QTest::newRow("a device") << "device" << int(Stager::ErrorKind::InvalidSource);
        QTest::newRow("vanished") << "gone" << int(Stager::ErrorKind::FileSystem);
    }
    // Each row prepares one bad source, expects stage to throw the given kind, and then looks at
    // pane %1, whose folder is _1, for anything left behind.
    void refusals()
    {
        QFETCH(QString, setup);
        QFETCH(int, kind);
        const auto s = stager();
        QList<QUrl> sources;
        if (setup == QLatin1String("web")) {
            sources = {QUrl(QStringLiteral("https://example.com/a.png"))};
        } else if (setup == QLatin1String("cycle")) {
            QDir().mkpath(path("loop/inner"));
            // back leads to loop, which holds it, so a copy that follows links would go down
            // loop/inner/back/inner/back without end.
            QVERIFY(QFile::link(path("loop"), path("loop/inner/back")));
            sources = urls({path("loop")});
        } else if (setup == QLatin1String("home")) {
            QDir().mkpath(s.root());
            // home contains home/.vorlix/uploads, so copying it would take in the batch being
            // written. The root and pane rows test the same overlap closer to the destination.
            sources = urls({path("home")});
        } else if (setup == QLatin1String("root")) {
            QDir().mkpath(s.root());
            sources = urls({s.root()});
        } else if (setup == QLatin1String("pane")) {
            QDir().mkpath(QDir(s.root()).filePath("_1"));
            writeFile(QDir(s.root()).filePath("_1/old.txt"), "o");
            sources = urls({QDir(s.root()).filePath("_1")});
        } else if (setup == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600) == 0);
            sources = urls({path("pipe")});
        } else if (setup == QLatin1String("device")) {
            // Reading /dev/zero never reaches an end, so it has to be refused before any copying
            // starts.
            sources = urls({QStringLiteral("/dev/zero")});
        } else if (setup == QLatin1String("gone")) {
            sources = urls({path("missing.txt")});
        }
        const auto error = thrownBy([&] { s.stage(sources, QStringLiteral("%1"), {}); });
        QCOMPARE(int(error.kind), kind);
        // Nothing was written for this pane, except what the case set up.
        const QDir pane(QDir(s.root()).filePath("_1"));
        // entryList is empty for a missing folder as well, so the check holds whether or not the
        // pane folder was made.
        const auto entries = pane.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(entries, setup == QLatin1String("pane") ? QStringList{"old.txt"} : QStringList{});
    }

    void folderInsideTheRootIsAllowed()
    {
        const auto s = stager();
        writeFile(QDir(s.root()).filePath("_9/123-batch/x.txt"), "x");
        // The source lies in pane _9 and the copy goes to _1, so neither holds the other. Being
        // below the root is no reason for refusal in itself.
        const auto staged = s.stage(urls({QDir(s.root()).filePath("_9/123-batch")}), QStringLiteral("%1"), {});
        QVERIFY(QFileInfo::exists(staged.first().toLocalFile() + "/x.txt"));
    }

    void failedCopyRemovesTheBatch()
    {
        // Listed ahead of the unreadable file, so the failure comes from the second source of a
        // batch whose first one is good.
        writeFile(path("first.txt"), "first");
        const auto s = stager();
        // A file that says it is regular but cannot be read.
        const auto error =
            thrownBy([&] { s.stage(urls({path("first.txt"), "/proc/self/mem"}), QStringLiteral("%4"), {}); });
        QCOMPARE(error.kind, Stager::ErrorKind::FileSystem);
        const QDir pane(QDir(s.root()).filePath("_4"));
        // Only the batch is taken away; the pane folder stays and is empty.
        QVERIFY(pane.exists());
        QCOMPARE(pane.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }

    void cleanExpiredBySevenDays()
    {
        writeFile(path("f.txt"), "f");
        const auto s = stager();
        const auto staged = s.stage(urls({path("f.txt")}), QStringLiteral("%5"), {});
        const QString batch = QFileInfo(staged.first().toLocalFile()).absolutePath();
        const QString pane = QFileInfo(batch).absolutePath();
        // Neither notes nor 12-abc has the form of a batch name, so both must outlive the
        // clean-up.
        QDir().mkpath(pane + "/notes");
        QDir().mkpath(pane + "/12-abc");
        // This name does have the batch form, but it is a link to notes. The check on notes
        // further down shows that clean-up does not delete through it.
        QVERIFY(QFile::link(pane + "/notes", pane + "/99-" + QUuid::createUuid().toString(QUuid::WithoutBraces)));

        QFileInfo info(batch);
        // Not every file system records a birth time, so the modification time stands in where
        // there is none.
        QDateTime created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
        // An age of exactly the limit still counts as fresh; one second more and the batch goes.
        // Both moments are passed in, so the test needs no waiting.
        s.cleanExpired(created.addSecs(Stager::expiryAgeSeconds));
        QVERIFY(QFileInfo::exists(batch));
        s.cleanExpired(created.addSecs(Stager::expiryAgeSeconds + 1));
        QVERIFY(!QFileInfo::exists(batch));
        QVERIFY(QFileInfo::exists(pane + "/notes"));
        QVERIFY(QFileInfo::exists(pane + "/12-abc"));
        QVERIFY(QFileInfo(pane).isDir());
        // A root that was never created must not make clean-up throw.
        Stager(path("no-root-yet")).cleanExpired(QDateTime::currentDateTime());
    }

    // A folder is a batch when its name, split at the first dash that
    // follows another character, gives decimal seconds and a UUID (the rest,
    // dashes included); only batches expire.
    void batchFolderNames_data()
    {
        const QString uuid = QStringLiteral("0D4C6B3E-3C8A-4F7B-9E4A-2B7C1D0E5F60");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expires");
        QTest::newRow("seconds and UUID") << "1700000000-" + uuid << true;
        QTest::newRow("lower-case UUID") << "12-" + uuid.toLower() << true;
        // Leading dashes are skipped, so --12- followed by a UUID still splits into 12 and the
        // UUID. In the 12-- row below, the split falls at the first dash, and the rest begins with
        // a dash and is no UUID.
        QTest::newRow("leading dashes dropped") << "--12-" + uuid << true;
        QTest::newRow("the nil UUID") << QStringLiteral("12-00000000-0000-0000-0000-000000000000") << true;
        QTest::newRow("a dash before the UUID") << "12--" + uuid << false;
        QTest::newRow("space before the seconds") << " 12-" + uuid << false;
        QTest::newRow("space after the seconds") << "12 -" + uuid << false;
        QTest::newRow("UUID in braces") << "12-{" + uuid + "}" << false;
        QTest::newRow("no UUID") << QStringLiteral("12-abc") << false;
    }
    void batchFolderNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, expires);
        const auto s = stager();
        const QString folder = s.root() + QStringLiteral("/_1/") + name;
        QVERIFY(QDir().mkpath(folder));
        // The folder has just been made, so the clock passed in is moved on by the limit plus an
        // hour. Only the name then decides whether it goes.
        s.cleanExpired(QDateTime::currentDateTime().addSecs(Stager::expiryAgeSeconds + 3600));
        QCOMPARE(!QFileInfo::exists(folder), expires);
    }

    void liveRootFollowsTheInstance()
    {
        // Tests run in a temporary home, never the user's.
        const QString root = Stager::live().root();
        const auto context = DesktopIsolation::current();
        // With an isolation context the uploads folder sits directly in vorlixHome; without one it
        // is below .vorlix in the home folder.
        const QString expected = context ? QDir(context->vorlixHome).filePath("uploads")
                                         : QDir(QDir::homePath()).filePath(".vorlix/uploads");
        QCOMPARE(root, expected);
        // QDir::homePath follows the HOME variable, which a test run can redirect, so the root is
        // also held against the home folder from the account database.
        QVERIFY(!root.startsWith(DesktopIsolation::passwdHomeDirectory() + "/"));
    }
};

// QtTest finds the slots through the meta-object. As the class is defined in a .cpp file, the moc
// output has to be included after it.
VORLIX_TEST_MAIN_CORE(LocalPaneUploadStagerTest)
#include "LocalPaneUploadStagerTest.moc"
