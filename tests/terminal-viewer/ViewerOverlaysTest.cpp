// The overlays and the empty state on their own: the loading spinner shows
// only after 150 ms of loading (a quicker load never shows it, a new start
// waits anew) and goes at once; the empty state's button needs both a title
// and an action, and a spinner takes the tile's place; the informing overlays
// take no input; the pane-ended card reads in both schemes (rendered light
// and dark).

#include "support/QmlRenderer.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Foundation/LanguageManager.h>

#include <QElapsedTimer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cmath>

namespace {

// Loads a snippet of QML as the root item of a real 500 × 400 window, so that visibility, timers
// and rendering behave as on screen. Check error() before using root() or item(): a snippet that
// does not load leaves no root and the window is never shown.
class OverlayWindow {
public:
    explicit OverlayWindow(const QByteArray &qml)
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        // The snippet follows two import lines, so it may begin with further imports of its own,
        // as the pane-ended test does.
        component.setData("import QtQuick\nimport Vorlix.TerminalViewer\n" + qml, QUrl(QStringLiteral("qrc:/overlay.qml")));
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        m_error = component.errorString();
        if (m_root) {
            m_window.resize(500, 400);
            // This sets only the visual parent. The item still belongs to m_root.
            m_root->setParentItem(m_window.contentItem());
            m_root->setSize(QSizeF(500, 400));
            m_window.show();
        }
    }
    QString error() const { return m_root ? QString() : m_error; }
    QQuickItem *root() const { return m_root.get(); }
    QQuickItem *item(const char *name) const { return QmlRenderer::findItem(m_root.get(), QString::fromLatin1(name)); }
    QImage grab() { return QmlRenderer::grab(&m_window); }

private:
    // Members are destroyed in reverse order: the root item leaves before the window that shows it
    // and the engine that made it.
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
    QString m_error;
};

// WCAG's contrast ratio of two opaque colours, from 1 to 21.
double contrast(const QColor &a, const QColor &b)
{
    // Each channel is turned from its sRGB value into linear light before the three are weighted;
    // the weights add up to 1, so white has luminance 1 and black 0.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger luminance on top makes the order of the arguments irrelevant. Black and
    // white give 1.05 / 0.05 = 21, two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class ViewerOverlaysTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LanguageManager::shared().setLanguage(QStringLiteral("en")); }

    void loadingShowsOnlyAfterTheDelay()
    {
        OverlayWindow view("TerminalLoadingOverlay {}");
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QQuickItem *overlay = view.root();
        QVERIFY(!overlay->isEnabled());

        // A quick load never shows the spinner.
        overlay->setProperty("isLoading", true);
        // Loading ends after 100 ms, short of the 150 ms delay. The further 200 ms reach well past
        // the moment when a delay left running would have shown the spinner.
        TestWait::run(100);
        overlay->setProperty("isLoading", false);
        TestWait::run(200);
        QVERIFY(!overlay->property("shown").toBool());

        // True, false, true within the delay: it shows 150 ms after the last start.
        overlay->setProperty("isLoading", true);
        // A delay still running from the first start would fire about 70 ms after the second one.
        // The 140 ms bound below tells that from a fresh 150 ms delay and leaves 10 ms for timer
        // inaccuracy.
        TestWait::run(80);
        overlay->setProperty("isLoading", false);
        overlay->setProperty("isLoading", true);
        QElapsedTimer sinceLastStart;
        sinceLastStart.start();
        QTRY_VERIFY(overlay->property("shown").toBool());
        QVERIFY(sinceLastStart.elapsed() >= 140);
        // The spinner fades in, so full opacity is polled for. When loading ends, both values are
        // read straight away, which fails if hiding were delayed or animated.
        QTRY_COMPARE(view.item("terminalLoadingContent")->opacity(), 1.0);

        // The end of loading hides it at once, without a fade.
        overlay->setProperty("isLoading", false);
        QVERIFY(!overlay->property("shown").toBool());
        QCOMPARE(view.item("terminalLoadingContent")->opacity(), 0.0);
    }

    void emptyStateButtonNeedsTitleAndAction_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<bool>("button");
        // These strings are pasted into the QML object as source. The action counts in the
        // `clicks` property that the test declares on the same object.
        QTest::newRow("title and action") << QByteArray("actionTitle: \"Retry\"; action: function () { clicks += 1 }") << true;
        QTest::newRow("title only") << QByteArray("actionTitle: \"Retry\"") << false;
        QTest::newRow("action only") << QByteArray("action: function () { clicks += 1 }") << false;
    }

    void emptyStateButtonNeedsTitleAndAction()
    {
        QFETCH(QByteArray, properties);
        QFETCH(bool, button);
        OverlayWindow view("ViewerEmptyState { property int clicks: 0; systemImage: \"exclamationmark.triangle\"; "
                           "title: \"T\"; message: \"M\"; " + properties + " }");
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QCOMPARE(view.item("emptyStateAction")->isVisible(), button);
        QVERIFY(view.item("emptyStateTile")->isVisible());
        QVERIFY(!view.item("emptyStateSpinner")->isVisible());
        // The signal is raised directly, even where the button is hidden. With an action but no
        // title the count must still be 0, so hiding the button alone would not pass.
        QMetaObject::invokeMethod(view.item("emptyStateAction"), "clicked");
        QCOMPARE(view.root()->property("clicks").toInt(), button ? 1 : 0);
    }

    void spinnerTakesTheTilesPlace()
    {
        OverlayWindow view("ViewerEmptyState { systemImage: \"bolt\"; title: \"T\"; message: \"M\"; showsProgress: true }");
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QVERIFY(view.item("emptyStateSpinner")->isVisible());
        QVERIFY(!view.item("emptyStateTile")->isVisible());
    }

    void paneEndedCardReadsInBothSchemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void paneEndedCardReadsInBothSchemes()
    {
        QFETCH(bool, dark);
        // The canvas colour is drawn first and lies beneath the overlay, so a translucent card
        // would be measured as it looks over the terminal.
        OverlayWindow view(QByteArray("import Vorlix.UiKit\nItem {\n    VovevTheme.scheme: ") + (dark ? "VovevTheme.Dark" : "VovevTheme.Light")
                           + "\n    Rectangle { anchors.fill: parent; color: VovevTheme.terminalCanvasFill }\n"
                             "    PaneEndedOverlay { anchors.fill: parent }\n}\n");
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        const QImage image = view.grab();
        QVERIFY(!image.isNull());
        // Saved ahead of the contrast checks, so a failing run leaves its picture to look at.
        QmlRenderer::saveToTestOutput(image, QStringLiteral("pane-ended-overlay-%1.png").arg(dark ? "dark" : "light"));

        // The card's own fill, just inside its corner, against each text on it.
        QQuickItem *card = view.item("paneEndedCard");
        QVERIFY(card);
        // Scene positions are in logical units and the image is in device pixels: at a ratio of 2,
        // a card at (100, 150) is sampled at (208, 308).
        const QPointF corner = card->mapToScene(QPointF(4, 4)) * image.devicePixelRatio();
        const QColor fill = image.pixelColor(corner.toPoint());
        for (const char *name : {"paneEndedTitle", "paneEndedMessage"}) {
            // The text colour is read from the property, since pixels along the edges of glyphs
            // are blended with the fill.
            const QColor text = view.item(name)->property("color").value<QColor>();
            // 4.5:1 is WCAG's AA minimum for text of normal size. Grey #777777 on white, at about
            // 4.48, would just miss it.
            QVERIFY2(contrast(text, fill) >= 4.5, qPrintable(QStringLiteral("%1 %2 on %3: %4:1").arg(QLatin1String(name),
                                                                                                 text.name(), fill.name())
                                                                 .arg(contrast(text, fill), 0, 'f', 2)));
        }
    }

    void informingOverlaysTakeNoInput()
    {
        // The loading overlay is created already loading, as it must stay disabled then too; the
        // delay test checks it only while idle. A disabled item lets mouse and key input pass to
        // what lies beneath.
        for (const QByteArray &qml : {QByteArray("TerminalEmptyOverlay {}"), QByteArray("PaneEndedOverlay {}"),
                                      QByteArray("TerminalLoadingOverlay { isLoading: true }")}) {
            OverlayWindow view(qml);
            QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
            QVERIFY2(!view.root()->isEnabled(), qml.constData());
        }
    }
};

VORLIX_TEST_MAIN_GUI(ViewerOverlaysTest)
#include "ViewerOverlaysTest.moc"
