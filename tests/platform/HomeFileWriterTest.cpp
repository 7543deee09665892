#include "support/FullDisk.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <Platform/HomeFileWriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct stat homeStatOf(const QString &path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

int homeModeOf(const QString &path) { return int(homeStatOf(path).st_mode & 07777); }

QByteArray homeContentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString homePlaced(const QString &relative, const QByteArray &bytes, int mode)
{
    const QString path = TempHome::current()->path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    return path;
}

} // namespace

// The writer of the user's own files, on real files: a dotfiles repository's
// link stays a link and its target gets the contents, the target keeps its
// mode and owner and is never opened up, a new file follows the umask, what
// is not a regular file is left alone, a link into a missing folder makes
// none, and a full disk leaves the file as it was.
class HomeFileWriterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesThroughLinks_data()
    {
        QTest::addColumn<QString>("linkText");  // what the link holds
        QTest::newRow("absolute") << TempHome::current()->path(QStringLiteral("dotfiles/a/settings.json"));
        QTest::newRow("relative, two hops") << QStringLiteral("../dotfiles/a/hop.json");
    }
    void writesThroughLinks()
    {
        QFETCH(QString, linkText);
        const QString target = homePlaced(QStringLiteral("dotfiles/a/settings.json"), "{\"key\":\"secret\"}", 0600);
        const QString hop = TempHome::current()->path(QStringLiteral("dotfiles/a/hop.json"));
        QFile::remove(hop);
        QVERIFY(QFile::link(QStringLiteral("settings.json"), hop));
        const QString link = TempHome::current()->path(QStringLiteral("linkhome/%1.json").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
        QVERIFY(::symlink(QFile::encodeName(linkText).constData(), QFile::encodeName(link).constData()) == 0);

        QCOMPARE(HomeFileWriter::resolvedTarget(link), std::optional<QString>(target));
        const auto written = HomeFileWriter::write(link, "{\"key\":\"secret\",\"more\":1}");
        QVERIFY2(written.ok, qPrintable(written.errorText));
        QVERIFY(S_ISLNK(homeStatOf(link).st_mode));
        QCOMPARE(homeContentsOf(target), QByteArray("{\"key\":\"secret\",\"more\":1}"));
        QCOMPARE(homeModeOf(target), 0600);
    }

    // A link whose file is gone gets the file where it points.
    void aDanglingLinkGetsItsFile()
    {
        const QString target = TempHome::current()->path(QStringLiteral("dotfiles/b/tmux.conf"));
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
        const QString link = TempHome::current()->path(QStringLiteral("dangling.conf"));
        QVERIFY(QFile::link(target, link));
        QVERIFY(HomeFileWriter::write(link, "set -g mouse on", 0644).ok);
        QVERIFY(S_ISLNK(homeStatOf(link).st_mode));
        QCOMPARE(homeContentsOf(target), QByteArray("set -g mouse on"));
    }

    // A dotfiles link whose repository is not there (not cloned yet, or
    // moved): nothing is made where it points, and the link stays.
    void aLinkIntoAMissingFolderIsRefused()
    {
        const QString link = TempHome::current()->path(QStringLiteral("uncloned/.claude/settings.json"));
        QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
        QVERIFY(QFile::link(QStringLiteral("../dotfiles/claude/settings.json"), link));
        const auto written = HomeFileWriter::write(link, "{}");
        QVERIFY(!written.ok);
        QVERIFY2(written.errorText.contains(link), qPrintable(written.errorText));
        QVERIFY(!QFileInfo::exists(TempHome::current()->path(QStringLiteral("uncloned/dotfiles"))));
        QVERIFY(S_ISLNK(homeStatOf(link).st_mode));
    }

    // On a full disk the file stays whole as it was, and no partial copy is left.
    void aFullDiskLeavesTheFileAsItWas()
    {
        const QString path = homePlaced(QStringLiteral("full/config.toml"), "model = \"o3\"\n", 0600);
        {
            FullDisk full(QFileInfo(path).absolutePath());
            const auto written = HomeFileWriter::write(path, "model = \"o4\"\n");
            QVERIFY(!written.ok);
            QVERIFY2(written.errorText.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(written.errorText));
        }
        QCOMPARE(homeContentsOf(path), QByteArray("model = \"o3\"\n"));
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("config.toml")});
    }

    void keepsAndNeverWidensTheMode_data()
    {
        QTest::addColumn<int>("existing");  // -1: no file yet
        QTest::addColumn<int>("newFileMode");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("expected");
        QTest::newRow("private stays private") << 0600 << 0644 << 07777 << 022 << 0600;
        QTest::newRow("shared stays shared") << 0644 << 0600 << 07777 << 022 << 0644;
        QTest::newRow("an executable stays one") << 0755 << 0644 << 07777 << 022 << 0755;
        QTest::newRow("narrowed to the source's mode") << 0644 << 0644 << 0600 << 022 << 0600;
        QTest::newRow("new, under the usual umask") << -1 << 0644 << 07777 << 022 << 0644;
        QTest::newRow("new, under a private umask") << -1 << 0644 << 07777 << 077 << 0600;
        QTest::newRow("new, narrowed to a private source") << -1 << 0640 << 0600 << 002 << 0600;
    }
    void keepsAndNeverWidensTheMode()
    {
        QFETCH(int, existing);
        QFETCH(int, newFileMode);
        QFETCH(int, limit);
        QFETCH(int, umask);
        QFETCH(int, expected);
        const QString path = TempHome::current()->path(QStringLiteral("modes/%1").arg(QTest::currentDataTag()));
        if (existing >= 0)
            homePlaced(QStringLiteral("modes/%1").arg(QTest::currentDataTag()), "old", existing);
        const mode_t previous = ::umask(mode_t(umask));
        QCOMPARE(int(HomeFileWriter::currentUmask()), umask);
        const auto written = HomeFileWriter::write(path, "new", mode_t(newFileMode), mode_t(limit));
        ::umask(previous);
        QVERIFY2(written.ok, qPrintable(written.errorText));
        QCOMPARE(homeContentsOf(path), QByteArray("new"));
        QCOMPARE(homeModeOf(path), expected);
    }

    // A file of another owner (root can hand one over, as a package or an
    // admin leaves in a home) keeps that owner.
    void keepsTheOwner()
    {
        if (::geteuid() != 0)
            QSKIP("only root can make a file of another owner here");
        const QString path = homePlaced(QStringLiteral("owned/config.toml"), "a = 1", 0640);
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        QVERIFY(HomeFileWriter::write(path, "a = 2").ok);
        QCOMPARE(homeStatOf(path).st_uid, uid_t(65534));
        QCOMPARE(homeStatOf(path).st_gid, gid_t(65534));
        QCOMPARE(homeModeOf(path), 0640);
    }

    void leavesWhatIsNoRegularFile()
    {
        const QString fifo = TempHome::current()->path(QStringLiteral("special/allowlist.json"));
        QVERIFY(QDir().mkpath(QFileInfo(fifo).absolutePath()));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const auto written = HomeFileWriter::write(fifo, "{}");
        QVERIFY(!written.ok);
        QVERIFY(S_ISFIFO(homeStatOf(fifo).st_mode));
        const QString folder = TempHome::current()->path(QStringLiteral("special/folder"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!HomeFileWriter::write(folder, "{}").ok);
        QVERIFY(QFileInfo(folder).isDir());
    }
};

VORLIX_TEST_MAIN_CORE(HomeFileWriterTest)
#include "HomeFileWriterTest.moc"
