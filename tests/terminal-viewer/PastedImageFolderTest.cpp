// Where pasted images are written: a private folder of the app's own inside
// the user's run-time (or cache) folder, which itself is left as it was.
#include "support/TestMain.h"

#include <LiveTerminal/PastedImageFolder.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

mode_t folderMode(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return mode_t(-1);
    return info.st_mode & 07777;
}

} // namespace

class PastedImageFolderTest : public QObject {
    Q_OBJECT

private slots:
    void writesIntoAFolderOfItsOwn_data()
    {
        QTest::addColumn<QString>("variable");  // the user's folder the app writes under
        QTest::addColumn<QString>("appFolder"); // the app's folder inside it
        QTest::newRow("run-time folder") << QStringLiteral("XDG_RUNTIME_DIR") << QStringLiteral("vorlix");
        QTest::newRow("cache folder, no run-time folder") << QStringLiteral("XDG_CACHE_HOME") << QStringLiteral("vorlix");
    }
    void writesIntoAFolderOfItsOwn()
    {
        QFETCH(QString, variable);
        QFETCH(QString, appFolder);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString userFolder = scratch.filePath(QStringLiteral("user"));
        QVERIFY(QDir().mkpath(userFolder));
        QVERIFY(::chmod(QFile::encodeName(userFolder).constData(), 0755) == 0);
        TempHome::current()->setEnv(variable.toLatin1().constData(), userFolder);
        if (variable != QLatin1String("XDG_RUNTIME_DIR"))
            TempHome::current()->unsetEnv("XDG_RUNTIME_DIR");

        QImage image(4, 3, QImage::Format_ARGB32);
        image.fill(Qt::green);
        std::optional<QString> written;
        {
            PastedImageFolder folder(PastedImageFolder::privateBase());
            written = folder.write(image);
            QVERIFY(written.has_value());
            QCOMPARE(QImage(*written).size(), QSize(4, 3));

            // The user's folder keeps its mode; the app's own folders and the file are private.
            QCOMPARE(folderMode(userFolder), mode_t(0755));
            const QString own = userFolder + QLatin1Char('/') + appFolder;
            QCOMPARE(QFileInfo(QFileInfo(*written).absolutePath()).absolutePath(), own);
            QCOMPARE(folderMode(own), mode_t(0700));
            QCOMPARE(folderMode(QFileInfo(*written).absolutePath()), mode_t(0700));
            QCOMPARE(folderMode(*written), mode_t(0600));
        }
        QVERIFY(!QFileInfo::exists(*written));
        QCOMPARE(folderMode(userFolder), mode_t(0755));
    }
};

VORLIX_TEST_MAIN_GUI(PastedImageFolderTest)
#include "PastedImageFolderTest.moc"
