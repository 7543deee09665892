/*
 * Runs the wallpaper model against a temporary home and compares what it publishes (picture,
 * gallery id, luminance, image URL) with what lies in its state directory. init() gives each test
 * an empty state directory and empty preferences, so a plain load is a first launch. Most tests
 * then get a model from loaded(), change it through its setters and look at both sides. Changes
 * finish in the background: a test calls waitForStorage() before reading files, and lets the event
 * loop run where a result still has to reach the model.
 */
#include "support/RealUserHome.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <DesktopIsolationCore/UserDefaults.h>
#include <Settings/MacTerminalWallpaperSettings.h>
#include <Settings/MacTerminalWallpaperStorage.h>
#include <Settings/MacWallpaperTransparency.h>

#include <QCoro/QCoroTask>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <memory>

namespace {

using Storage = MacTerminalWallpaperStorage;

// Resolves the directory through Storage::scope() on every call, the same way init() does, so the
// tests inspect the directory that was emptied for them.
QString modelStateFile(const char *name)
{
    return QDir(Storage::stateDirectory(Storage::scope())).filePath(QLatin1String(name));
}

// A missing file and an empty one both give an empty array, so comparing with an expected id fails
// in either case.
QByteArray fileBytes(const char *name)
{
    QFile file(modelStateFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One flat colour makes the expected luminance exact: 1.0 for white, 0.0 for black.
QImage solid(QColor color)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

// The one wallpaper model over its files: what the last run left, the
// first-launch default, which of several quick changes wins, and a named
// pipe or a huge file where a file of its own is expected.
class MacTerminalWallpaperSettingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<UserDefaults> m_defaults;

    // Returns null when the load has not ended within 20 seconds, so callers check the pointer
    // first. The spy can be attached after construction because the signal is expected from the
    // event loop that wait() runs.
    std::unique_ptr<MacTerminalWallpaperSettings> loaded()
    {
        auto settings = std::make_unique<MacTerminalWallpaperSettings>(*m_defaults);
        QSignalSpy finished(settings.get(), &MacTerminalWallpaperSettings::loadFinished);
        if (!finished.wait(20000))
            return nullptr;
        // Tests read the files as soon as they get the model, so the storage work has to be over
        // too, not just the load.
        settings->waitForStorage();
        return settings;
    }

private Q_SLOTS:
    void init()
    {
        // Files go before the new UserDefaults is built over the same path; otherwise a key set by
        // an earlier test, such as dimKey, would be read back in.
        QDir(Storage::stateDirectory(Storage::scope())).removeRecursively();
        QFile::remove(TempHome::current()->path(QStringLiteral("prefs.ini")));
        m_defaults = std::make_unique<UserDefaults>(TempHome::current()->path(QStringLiteral("prefs.ini")));
    }

    void firstStartPutsTheLakeInPlace()
    {
        const auto settings = loaded();
        QVERIFY(settings);
        QVERIFY(settings->hasImage());
        QCOMPARE(settings->selectedGalleryId(), std::optional<QString>(QStringLiteral("lake")));
        QVERIFY(settings->luminance());
        QVERIFY(QFileInfo::exists(modelStateFile(Storage::wallpaperFileName)));
        // The default is stored like a choice of the user's: the picture in one file and its bare
        // id, with no line break, in the other.
        QCOMPARE(fileBytes(Storage::selectionFileName), QByteArray("lake"));
    }

    // Two models one after the other over the same files stand for two runs; the inner block
    // destroys the first before the second loads. The second must tell a removed wallpaper from a
    // first launch, which would bring the lake back.
    void startAfterRemovalShowsNothing()
    {
        {
            const auto first = loaded();
            QVERIFY(first);
            first->clearWallpaper();
            first->waitForStorage();
        }
        const auto second = loaded();
        QVERIFY(second);
        QVERIFY(!second->hasImage());
        QCOMPARE(second->luminance(), std::nullopt);
        QCOMPARE(second->selectedGalleryId(), std::nullopt);
    }

    void lastGalleryChoiceWins()
    {
        const auto settings = loaded();
        QVERIFY(settings);
        QSignalSpy selections(settings.get(), &MacTerminalWallpaperSettings::selectedGalleryIdChanged);
        // No event loop runs between the two calls, so the second request arrives before any
        // result of the first can be delivered here.
        settings->selectGalleryOption(QStringLiteral("canyon"));
        settings->selectGalleryOption(QStringLiteral("forest"));
        QTRY_COMPARE_WITH_TIMEOUT(settings->selectedGalleryIdText(), QStringLiteral("forest"), 20000);
        settings->waitForStorage();
        // The first wait ends the background work, this delivers whatever that work posted to this
        // thread, and the second wait covers storage work started by the delivery. A late canyon
        // result would show up by then.
        QCoreApplication::processEvents();
        settings->waitForStorage();
        // One change, from lake straight to forest: canyon must not be published even briefly.
        QCOMPARE(selections.count(), 1);
        QCOMPARE(fileBytes(Storage::selectionFileName), QByteArray("forest"));
        const QImage stored(modelStateFile(Storage::wallpaperFileName));
        QCOMPARE(stored.size(), Storage::loadGalleryImage(QStringLiteral("forest"))->size());
    }

    void unknownGalleryIdChangesNothingButDropsAnEarlierRequest()
    {
        const auto settings = loaded();
        QVERIFY(settings);
        settings->selectGalleryOption(QStringLiteral("canyon"));
        // Ids are case sensitive, so the capital C makes this one unknown. It still replaces the
        // pending canyon request, which is why lake stays.
        settings->selectGalleryOption(QStringLiteral("Canyon"));
        settings->waitForStorage();
        QCoreApplication::processEvents();
        settings->waitForStorage();
        QCOMPARE(settings->selectedGalleryIdText(), QStringLiteral("lake"));
        // The 2 is written out rather than read after loaded(), so a load that counts differently
        // fails here as well.
        QCOMPARE(settings->revision(), 2);
    }

    void photoSetBeforeTheLoadWins()
    {
        m_defaults->setValue(MacWallpaperTransparency::dimKey, 1.0);
        // Built directly instead of through loaded(), because the photo has to be set while the
        // load is still under way.
        MacTerminalWallpaperSettings settings(*m_defaults);
        QSignalSpy finished(&settings, &MacTerminalWallpaperSettings::loadFinished);
        settings.setWallpaper(solid(Qt::white));
        QVERIFY(finished.wait(20000));
        settings.waitForStorage();
        QCOMPARE(settings.luminance(), std::optional<double>(1.0));
        QCOMPARE(settings.selectedGalleryId(), std::nullopt);
        // The load's migrations wait for another run.
        QVERIFY(!m_defaults->contains(MacWallpaperTransparency::transparencyKey));
        // The stored pixel shows that the load did not write the lake over the photo afterwards.
        QCOMPARE(QImage(modelStateFile(Storage::wallpaperFileName)).pixelColor(10, 10), QColor(Qt::white));
    }

    void loadRunsTheMigrationsOnce()
    {
        m_defaults->setValue(MacWallpaperTransparency::dimKey, 1.0);
        const auto settings = loaded();
        QVERIFY(settings);
        QVERIFY(m_defaults->contains(MacWallpaperTransparency::transparencyKey));
        // The two keys are compared with each other, not with a number, so the conversion from the
        // dim value can change without touching this test.
        QCOMPARE(m_defaults->value(MacWallpaperTransparency::terminalTransparencyKey).toDouble(),
                 m_defaults->value(MacWallpaperTransparency::transparencyKey).toDouble());
    }

    void clearUnderTheTestHostRemovesTheFileFirst()
    {
        const auto settings = loaded();
        QVERIFY(settings);
        QVERIFY(QFileInfo::exists(modelStateFile(Storage::wallpaperFileName)));
        // Stays false if imageChanged is not emitted during clearWallpaper(), so the check below
        // covers both the signal and the order of steps.
        bool fileGoneWhenPublished = false;
        connect(settings.get(), &MacTerminalWallpaperSettings::imageChanged, this,
                [&] { fileGoneWhenPublished = !QFileInfo::exists(modelStateFile(Storage::wallpaperFileName)); });
        settings->clearWallpaper();
        QVERIFY(fileGoneWhenPublished);
        QVERIFY(!settings->hasImage());
        QVERIFY(settings->imageUrl().isEmpty());
    }

    // Something else at the wallpaper's files: the load ends without it and
    // every later change still reaches the files.
    void aPipeOrAHugeFileAtTheWallpapersPathHoldsNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("pipe");
        // With pipe set to false the row gets a huge file instead.
        QTest::newRow("a named pipe for the wallpaper") << QString::fromLatin1(Storage::wallpaperFileName) << true;
        QTest::newRow("a named pipe for the gallery choice") << QString::fromLatin1(Storage::selectionFileName) << true;
        QTest::newRow("100 MB for the wallpaper") << QString::fromLatin1(Storage::wallpaperFileName) << false;
    }
    void aPipeOrAHugeFileAtTheWallpapersPathHoldsNothing()
    {
        QFETCH(QString, name);
        QFETCH(bool, pipe);
        const QString path = modelStateFile(name.toLatin1().constData());
        // Placed after init() has emptied the directory and before the model starts, so the load
        // itself meets the obstacle. Opening a pipe for reading normally blocks until a writer
        // appears, which would hang the load.
        pipe ? RealUserHome::placeFifo(path) : RealUserHome::placeHugeFile(path);
        const auto settings = loaded();
        QVERIFY(settings);
        // The photo and then the gallery choice exercise both kinds of change; the later one has
        // to win.
        settings->setWallpaper(solid(Qt::white));
        settings->selectGalleryOption(QStringLiteral("canyon"));
        settings->waitForStorage();
        QTRY_COMPARE(settings->selectedGalleryId(), std::optional<QString>(QStringLiteral("canyon")));
        settings->waitForStorage();
        QCOMPARE(fileBytes(Storage::selectionFileName), QByteArray("canyon"));
        // A pipe is not a regular file, so it must have been replaced. The huge file would pass
        // this line as it is; the next one demands a readable picture.
        QVERIFY(QFileInfo(modelStateFile(Storage::wallpaperFileName)).isFile());
        QVERIFY(Storage::loadStoredImage());
    }

    void pickedFileSetsTheWallpaper()
    {
        const auto settings = loaded();
        QVERIFY(settings);
        const QString path = TempHome::current()->path(QStringLiteral("photo.png"));
        QVERIFY(solid(Qt::black).save(path));
        const QUrl first = settings->imageUrl();
        // Runs an event loop until the coroutine ends, so the model's state can be compared right
        // away.
        QVERIFY(QCoro::waitFor(settings->setWallpaperFromFileTask(QUrl::fromLocalFile(path))));
        QCOMPARE(settings->luminance(), std::optional<double>(0.0));
        // A QML image reloads when its source changes, so a new picture needs a new URL.
        QVERIFY(settings->imageUrl() != first);
        QCOMPARE(settings->selectedGalleryId(), std::nullopt);
        // A file that is not a picture, or not a local file, changes nothing.
        const QString text = TempHome::current()->path(QStringLiteral("notes.jpg"));
        // The name ends like a photo's, so the refusal has to come from the content.
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture");
        notes.close();
        const QUrl shown = settings->imageUrl();
        QVERIFY(!QCoro::waitFor(settings->setWallpaperFromFileTask(QUrl::fromLocalFile(text))));
        QVERIFY(!QCoro::waitFor(settings->setWallpaperFromFileTask(QUrl(QStringLiteral("http://127.0.0.1:9/a.png")))));
        QCOMPARE(settings->imageUrl(), shown);
    }
};

VORLIX_TEST_MAIN_GUI(MacTerminalWallpaperSettingsTest)
#include "MacTerminalWallpaperSettingsTest.moc"
