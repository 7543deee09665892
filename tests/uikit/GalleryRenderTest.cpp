/*
 * Paints a wallpaper, measures how bright it is, then renders the gallery's QML once per data row
 * and saves each picture to the test output. The wallpaper's file path and luminance are made once
 * in initTestCase and reach the QML through the SharedWallpaper singleton, which is set or cleared
 * before each render and cleared after it. Besides the saved pictures, one pixel near the bottom
 * left corner is checked for the expected darkness.
 */
#include "support/QmlRenderer.h"
#include "support/TestMain.h"

#include <Foundation/RelayFailure.h>
#include <UiKit/SharedWallpaper.h>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

#include <Foundation/QmlStores.h>
#include <UiKit/ActionableFailureResolver.h>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <cmath>


// Renders the kit's gallery in the light and dark schemes, with and without a
// wallpaper, into the test output folder for review.
class GalleryRenderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void renders_data();
    void renders();

private:
    // Holds the wallpaper file for as long as the test object lives, and is removed with it.
    QTemporaryDir m_dir;
    QString m_wallpaper;
    double m_luminance = 0;
};

// A small generated landscape photo: dusk sky, sun glow, layered hills.
static QImage makeWallpaper()
{
    QImage image(960, 600, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0.0, QColor(38, 64, 122));
    sky.setColorAt(0.45, QColor(196, 118, 124));
    sky.setColorAt(0.7, QColor(244, 178, 112));
    sky.setColorAt(1.0, QColor(250, 214, 150));
    // A new QImage has undefined contents, so this opaque fill must come first; the glow is
    // blended over it. Beyond the glow's radius its last colour, with alpha 0, leaves the sky as
    // it is.
    p.fillRect(image.rect(), sky);
    QRadialGradient sun(640, 330, 160);
    sun.setColorAt(0, QColor(255, 236, 190, 230));
    sun.setColorAt(1, QColor(255, 236, 190, 0));
    p.fillRect(image.rect(), sun);
    const QColor hills[] = {QColor(92, 72, 110), QColor(58, 52, 86), QColor(30, 34, 56)};
    // Drawn from back to front, with base lines at 380, 450 and 520, so each nearer and darker
    // hill covers part of the one behind. The two waves add up to at most 58 pixels, which keeps
    // the lowest crest at 578 or above, inside the 600 pixel height.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath path;
        const double base = 380 + layer * 70;
        path.moveTo(0, 600);
        for (int x = 0; x <= 960; x += 20)
            path.lineTo(x, base - 40 * std::sin(x / (110.0 + layer * 40) + layer * 1.7) - 18 * std::sin(x / 37.0 + layer));
        path.lineTo(960, 600);
        path.closeSubpath();
        p.fillPath(path, hills[layer]);
    }
    return image;
}

// Mean relative luminance from 0 for black to 1 for white, taken from every fourth pixel in both
// directions: 240 by 150 samples for the 960 by 600 wallpaper. The image must not be empty, as the
// sum is divided by the sample count.
static double averageLuminance(const QImage &image)
{
    const auto linear = [](int c) {
        const double s = c / 255.0;
        // Undoes the sRGB curve, so that the channels are weighted and averaged as amounts of
        // light and not as encoded values.
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            sum += 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
            ++count;
        }
    }
    return sum / count;
}

void GalleryRenderTest::initTestCase()
{
    // A failed check here makes Qt Test skip the renders, which need the file and the luminance
    // set below.
    QVERIFY(m_dir.isValid());
    const QImage wallpaper = makeWallpaper();
    m_wallpaper = m_dir.filePath(QStringLiteral("wallpaper.png"));
    QVERIFY(wallpaper.save(m_wallpaper));
    m_luminance = averageLuminance(wallpaper);
    QmlRenderer::saveToTestOutput(wallpaper, QStringLiteral("uikit-gallery-wallpaper-source.png"));
}

void GalleryRenderTest::renders_data()
{
    // The row names become part of the saved files' names, so they must stay unique and usable in
    // a file name.
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("withWallpaper");
    QTest::newRow("light") << false << false;
    QTest::newRow("dark") << true << false;
    QTest::newRow("light-wallpaper") << false << true;
    QTest::newRow("dark-wallpaper") << true << true;
}

void GalleryRenderTest::renders()
{
    QFETCH(bool, dark);
    QFETCH(bool, withWallpaper);
    // Set before the gallery is loaded. The rows without a wallpaper clear it explicitly and so do
    // not depend on what ran earlier.
    if (withWallpaper)
        SharedWallpaper::instance()->set(QUrl::fromLocalFile(m_wallpaper), m_luminance);
    else
        SharedWallpaper::instance()->clear();

    QQmlEngine engine;
    ActionableFailureResolver failures(nullptr);  // remedies go nowhere
    QmlStores::provide(engine, failures);
    engine.addImportPath(QStringLiteral("qrc:/"));
    QString error;
    // UIKIT_GALLERY_QML_OVERRIDE renders another fixture the same way (for trying a surface out).
    const QString qml = qEnvironmentVariable("UIKIT_GALLERY_QML_OVERRIDE", QStringLiteral(UIKIT_GALLERY_QML));
    // The map holds the gallery's inputs: the scheme and two sample failures, one with status 502
    // and one with only a message.
    const QImage image = QmlRenderer::renderUrl(engine, QUrl::fromLocalFile(qml),
                                                QSize(1280, 980), &error,
                                                {{QStringLiteral("dark"), dark},
                                                 {QStringLiteral("badGateway"), QVariant::fromValue(RelayFailure::refusal(
                                                      QStringLiteral("relay returned 502 Bad Gateway"), 502))},
                                                 {QStringLiteral("timedOut"), QVariant::fromValue(RelayFailure::refusal(
                                                      QStringLiteral("The request timed out.")))}});
    QVERIFY2(!image.isNull(), qPrintable(error));
    const QString name = QStringLiteral("uikit-gallery-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()));
    const QString path = QmlRenderer::saveToTestOutput(image, name);
    qInfo("gallery: %s", qPrintable(path));

    // The canvas follows the scheme when no wallpaper forces the dark look.
    const QColor corner = image.pixelColor(4, image.height() - 4);
    // Lightness runs from 0 to 255. Without a wallpaper the corner must be below 128 in the dark
    // scheme and at least 128 in the light one; with a wallpaper both schemes must stay below 160.
    if (!withWallpaper)
        QCOMPARE(corner.lightness() < 128, dark);
    else
        QVERIFY(corner.lightness() < 160);
    SharedWallpaper::instance()->clear();
}

VORLIX_TEST_MAIN_GUI(GalleryRenderTest)
#include "GalleryRenderTest.moc"
