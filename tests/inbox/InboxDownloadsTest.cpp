// Files agents sent are kept in a private folder of the user's cache: one
// folder per token, names from the relay reduced to one plain name (nothing
// written outside), no execute bit, the same file replaced whole, folders
// older than 7 days removed before the next file; and files that could run
// code are told apart.

#include "support/TempHome.h"
#include "support/TestMain.h"

#include <Inbox/InboxDownloads.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>
#include <utime.h>

namespace {

// Reads the mode of the path itself, as lstat does not follow a symbolic link. `info` starts
// zeroed, so a path that does not exist gives 0 and fails the comparisons below.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    // The mask drops the file type and keeps twelve bits, so a stray setuid, setgid or sticky bit
    // fails a comparison with 0700 too.
    return info.st_mode & 07777;
}

// Backdates a file or folder. utime takes whole seconds, so callers pass times without a fraction.
void setModified(const QString &path, const QDateTime &when)
{
    struct utimbuf times {};
    times.actime = time_t(when.toSecsSinceEpoch());
    times.modtime = time_t(when.toSecsSinceEpoch());
    ::utime(QFile::encodeName(path).constData(), &times);
}

} // namespace

class InboxDownloadsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");  // "-": refused
        QTest::newRow("plain") << "report.pdf" << "report.pdf";
        QTest::newRow("parent steps") << "../../x.desktop" << "x.desktop";
        // A backslash is an ordinary character in a Unix file name, yet it is treated as a
        // separator here, as a sender on another system may mean it.
        QTest::newRow("backslashes") << "..\\..\\evil.sh" << "evil.sh";
        QTest::newRow("absolute") << "/etc/passwd" << "passwd";
        // The leading dot goes, so a sent file cannot be a hidden one.
        QTest::newRow("hidden") << ".bashrc" << "bashrc";
        // The line feed and U+202E are dropped, not replaced. The escape takes four hex digits, so
        // the "c" after it is a letter of the name.
        QTest::newRow("control characters") << "a\nb\u202Ec.txt" << "abc.txt";
        QTest::newRow("empty") << "" << "-";
        QTest::newRow("dot") << "." << "-";
        QTest::newRow("dot dot") << ".." << "-";
        // Nothing follows the last slash, so the name is refused; it does not fall back to
        // "folder".
        QTest::newRow("a trailing slash") << "folder/" << "-";
    }
    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        const auto reduced = InboxDownloads::safeName(name);
        // A refusal is an empty optional, shown as "-" to fit the string column.
        QCOMPARE(reduced.value_or(QStringLiteral("-")), safe);
    }

    void aHostileNameLandsInsideThePrivateFolder()
    {
        const InboxDownloads downloads;
        // The user's cache, not the shared temporary folder.
        QCOMPARE(downloads.folder(), TempHome::current()->path(QStringLiteral("xdg/cache/vorlix/inbox-files")));
        // The token is reduced like the name: "../tok" becomes the folder "tok", and
        // "../../x.desktop" the file in it.
        const auto written = downloads.write(QStringLiteral("../tok"), QStringLiteral("../../x.desktop"), "[Desktop Entry]\n");
        QVERIFY2(written.ok(), qPrintable(written.error));
        QCOMPARE(written.path, downloads.folder() + QStringLiteral("/tok/x.desktop"));
        // The exact modes are compared, so access for the group or others fails as much as a
        // missing owner bit.
        QCOMPARE(modeOf(downloads.folder()), mode_t(0700));
        QCOMPARE(modeOf(downloads.folder() + QStringLiteral("/tok")), mode_t(0700));
        QCOMPARE(modeOf(written.path), mode_t(0600));
        // Judged from the path although the file has no execute bit: a launcher can start a
        // program without one.
        QVERIFY(InboxDownloads::runsCode(written.path));
    }

    void aRefusedNameWritesNothing()
    {
        const InboxDownloads downloads;
        // One bad part is enough to refuse: first the token is "..", then the file name is.
        QVERIFY(!downloads.write(QStringLiteral(".."), QStringLiteral("a.txt"), "x").ok());
        QVERIFY(!downloads.write(QStringLiteral("refused"), QStringLiteral(".."), "x").ok());
        // The token was fine here, so this shows that its folder is not made before the name is
        // checked.
        QVERIFY(!QFileInfo::exists(downloads.folder() + QStringLiteral("/refused")));
    }

    void theSameFileIsReplacedAndTwoTokensDoNotCollide()
    {
        const InboxDownloads downloads;
        const auto first = downloads.write(QStringLiteral("t1"), QStringLiteral("notes.txt"), "one");
        const auto again = downloads.write(QStringLiteral("t1"), QStringLiteral("notes.txt"), "two");
        const auto other = downloads.write(QStringLiteral("t2"), QStringLiteral("notes.txt"), "three");
        // Same token and name give the same path, with no numbered copy beside the first.
        QCOMPARE(first.path, again.path);
        QVERIFY(other.path != first.path);
        QFile file(first.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // An append would read "onetwo".
        QCOMPARE(file.readAll(), QByteArray("two"));
    }

    void staleFoldersGoBeforeTheNextFile()
    {
        const InboxDownloads downloads;
        // Whole seconds, as the file times are set.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc());
        // One `now` serves all three writes, so the age limit is measured from a fixed moment and
        // not from a moving clock.
        QVERIFY(downloads.write(QStringLiteral("old"), QStringLiteral("a"), "a", now).ok());
        QVERIFY(downloads.write(QStringLiteral("edge"), QStringLiteral("b"), "b", now).ok());
        // 7 days are 604800 seconds: "old" is one second past the limit, "edge" exactly on it and
        // kept. The times are set after both writes, because making a file in a folder renews the
        // folder's own time.
        setModified(downloads.folder() + QStringLiteral("/old"), now.addSecs(-604801));
        setModified(downloads.folder() + QStringLiteral("/edge"), now.addSecs(-604800));
        // This write does the cleaning; no separate call is made for it.
        QVERIFY(downloads.write(QStringLiteral("new"), QStringLiteral("c"), "c", now).ok());
        QVERIFY(!QFileInfo::exists(downloads.folder() + QStringLiteral("/old")));
        QVERIFY(QFileInfo::exists(downloads.folder() + QStringLiteral("/edge")));
    }

    void filesThatRunCode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("runs");
        QTest::newRow("launcher") << "x.desktop" << QByteArray("[Desktop Entry]\nExec=sh\n") << true;
        // The content has no "#!" line, so the name alone has to decide.
        QTest::newRow("script by name") << "build.sh" << QByteArray("echo hi\n") << true;
        // The reverse case: no suffix, so the first bytes decide.
        QTest::newRow("script by content") << "notes" << QByteArray("#!/bin/sh\nrm -rf ~\n") << true;
        // The literal is split because "E" is a hex digit and would be read as part of the \x7f
        // escape. The length 7 is given so that the bytes are taken by count.
        QTest::newRow("program by content") << "tool.dat" << QByteArray("\x7f" "ELF\x02\x01\x01", 7) << true;
        QTest::newRow("text") << "notes.txt" << QByteArray("hello\n") << false;
        QTest::newRow("picture") << "shot.png" << QByteArray("\x89PNG\r\n\x1a\n", 8) << false;
    }
    void filesThatRunCode()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, runs);
        // The rows share one token folder but have different names, so they do not replace each
        // other.
        const auto written = InboxDownloads().write(QStringLiteral("kind"), name, content);
        QVERIFY(written.ok());
        QCOMPARE(InboxDownloads::runsCode(written.path), runs);
    }
};

VORLIX_TEST_MAIN_CORE(InboxDownloadsTest)
#include "InboxDownloadsTest.moc"
