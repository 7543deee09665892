/*
 * Shows the composer bar under the transcript in a real QML window and checks what a user would
 * see and what reaches the pane's side, which is a recording target here. Each test builds its own
 * scene, so no state passes between tests. Tests set the pane, the paused count or an error on the
 * target and read the result from named items; in return, key presses and clicks come back as the
 * target's recorded texts, keys and jumps. The window must be checked before anything else is
 * reached through the scene, and the field needs focus before typing.
 */
#include <NativeTerminals/TerminalComposer.h>
#include <NativeTerminals/TranscriptCanvas.h>

#include "support/QmlRenderer.h"
#include "support/RecordingComposerTarget.h"
#include "support/TestMain.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace {

// The transcript over the composer, as a floating panel lays them out.
const QByteArray composerScene = R"(
import QtQuick
import Vorlix.UiKit
import Vorlix.NativeTerminals
import VorlixTest.NativeTerminals

Window {
    id: window
    property bool darkScheme: false
    property alias target: target
    property alias transcript: canvasView.canvas
    property alias bar: bar
    width: 760
    height: 520
    visible: true
    color: VovevTheme.panel
    VovevTheme.scheme: darkScheme ? VovevTheme.Dark : VovevTheme.Light

    RecordingComposerTarget { id: target }

    TerminalCanvasView {
        id: canvasView
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
    }
    TerminalComposerBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        model: target
    }
}
)";

// Each line tries something different in the canvas: basic colours, a link, markup that must stay
// plain text, a long unbroken rule, true and 256-colour text, and dim text. The near-white piece
// is there because a light background could swallow it.
const QStringList transcriptLines{
    QStringLiteral("\x1b[1;36m\u25cf\x1b[0m Reading \x1b[33msrc/main.cpp\x1b[0m (120 lines)"),
    QStringLiteral("  \x1b[32m+\x1b[0m added the retry loop; see https://example.com/docs/retry"),
    QStringLiteral("  \x1b[31m-\x1b[0m removed <script>alert(1)</script> from the template"),
    QStringLiteral("\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
                   "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
                   "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
                   "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
                   "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
                   "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"),
    QStringLiteral("\x1b[38;2;250;250;250mnear-white true colour\x1b[0m and \x1b[38;5;196m256-colour red\x1b[0m"),
    QStringLiteral("\x1b[2mdim note\x1b[0m \u2014 build finished in 4.2 s"),
};

// The keys go to the window, which passes them to whichever item has focus, so focusField() has to
// come first. Each char becomes one key press, so the text must be ASCII.
void typeInto(QQuickWindow *window, const char *text)
{
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

// Owns the engine and the window for one test. The constructor cannot report failure, so it logs
// the reason and leaves window null; the accessors below use window unchecked, and every test
// verifies it first.
struct Scene {
    // Declared before the window so that it is destroyed after it, since QML objects must not
    // outlive their engine.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;

    explicit Scene(bool dark)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(composerScene, QUrl(QStringLiteral("qrc:/composer-scene.qml")));
        if (!component.isReady()) {
            qWarning().noquote() << component.errorString();
            return;
        }
        // The scheme is set at creation, so the scene has the right appearance from its first
        // frame.
        window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties({{"darkScheme", dark}})));
        if (!window)
            qWarning().noquote() << component.errorString();
    }
    RecordingComposerTarget *target() const { return window->property("target").value<RecordingComposerTarget *>(); }
    TranscriptCanvas *canvas() const { return window->property("transcript").value<TranscriptCanvas *>(); }
    // A missing item ends the whole run through qFatal, so callers can use the result without a
    // null check. Hidden items are found as well, which the checks for invisibility need.
    QQuickItem *find(const char *name) const
    {
        QQuickItem *item = QmlRenderer::findItem(window->contentItem(), QString::fromLatin1(name));
        if (!item)
            qFatal("no item %s", name);
        return item;
    }
    // The composer belongs to the bar and is read from it, so the tests look at the same object
    // that the field edits.
    TerminalComposer *composer() const
    {
        return window->property("bar").value<QObject *>()->property("composer").value<TerminalComposer *>();
    }
    void focusField() const
    {
        // Focus only becomes active together with the window, which can take a moment, hence the
        // retry.
        find("composerField")->forceActiveFocus();
        QTRY_VERIFY(find("composerField")->hasActiveFocus());
    }
};

} // namespace

// The composer bar and the transcript as drawn: keys through the real field,
// the palette and the pill, and a picture of each in both appearances.
class ComposerViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysThroughTheField()
    {
        Scene scene(false);
        QVERIFY(scene.window);
        QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));
        RecordingComposerTarget *target = scene.target();
        target->selectPane(QStringLiteral("%3"), QStringLiteral("claude"), QStringLiteral("api worker"));
        target->setCanSend(true);
        // One older message, so that the recall below has somewhere to go beyond the message sent
        // in this test.
        target->setHistory(QStringLiteral("%3"), {"earlier"});
        scene.focusField();

        // Must come before the typing: on an empty draft the arrow goes to the pane as a key,
        // while with text in the field it would only move the caret.
        QTest::keyClick(scene.window.get(), Qt::Key_Up);
        typeInto(scene.window.get(), "fix it");
        QTest::keyClick(scene.window.get(), Qt::Key_Return);
        QTRY_COMPARE(target->sentTexts(), QStringList{"fix it"});
        QCOMPARE(target->sentKeys(), QStringList{"Up"});
        QCOMPARE(scene.composer()->draft(), QString());

        // The message just sent has joined the history behind "earlier", so the first recall gives
        // "fix it" and the second "earlier". One check reads the field and the other the composer,
        // which shows that both stay in step.
        QTest::keyClick(scene.window.get(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(scene.find("composerField")->property("text").toString(), QStringLiteral("fix it"));
        QTest::keyClick(scene.window.get(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(scene.composer()->draft(), QStringLiteral("earlier"));
        // Leaves the draft empty, so that the slash typed next stands at its start.
        QTest::keyClick(scene.window.get(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(scene.composer()->draft(), QString());

        typeInto(scene.window.get(), "/co");
        QTRY_VERIFY(scene.find("slashPalette")->isVisible());
        QTRY_VERIFY(scene.find("slashHint")->isVisible());
        // For claude "/co" matches compact and cost, in that order; one step down moves from the
        // first to cost.
        QTest::keyClick(scene.window.get(), Qt::Key_Down);
        QTest::keyClick(scene.window.get(), Qt::Key_Return);
        // Choosing writes the command with a blank behind it. A draft with a trailing blank
        // matches no command, and so the palette closes.
        QCOMPARE(scene.composer()->draft(), QStringLiteral("/cost "));
        QTRY_VERIFY(!scene.find("slashPalette")->isVisible());
        // The palette took the Return, so nothing further was sent.
        QCOMPARE(target->sentTexts(), QStringList{"fix it"});

        // Shift+Return is a new line, not a send.
        QTest::keyClick(scene.window.get(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(target->sentTexts().size(), 1);
        QVERIFY(scene.composer()->draft().contains(QLatin1Char('\n')));
    }

    void disabledKeysAndThePill()
    {
        Scene scene(false);
        QVERIFY(scene.window);
        QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));
        RecordingComposerTarget *target = scene.target();
        // No pane is selected yet, so the key buttons rest; selecting one and allowing sends wakes
        // them.
        QVERIFY(!scene.find("navKey_C-u")->isEnabled());
        QVERIFY(!scene.find("pausedPill")->isVisible());
        target->selectPane(QStringLiteral("%3"), QStringLiteral("codex"));
        target->setCanSend(true);
        QVERIFY(scene.find("navKey_C-u")->isEnabled());
        // Emits the button's signal directly, so the test does not depend on where the button lies
        // in the window.
        QMetaObject::invokeMethod(scene.find("navKey_C-u"), "clicked");
        QTRY_COMPARE(target->sentKeys(), QStringList{"C-u"});

        // Being paused is enough for the pill to show, even with no new lines. The count only
        // changes its wording.
        target->setPaused(false, 0);
        QVERIFY(scene.find("pausedPill")->isVisible());
        QCOMPARE(scene.find("pausedPillText")->property("text").toString(), QStringLiteral("Paused"));
        target->setPaused(false, 12);
        QCOMPARE(scene.find("pausedPillText")->property("text").toString(), QStringLiteral("Resume (12 new)"));
        QCOMPARE(scene.find("pausedPill")->property("accessibilityText").toString(),
                 QStringLiteral("Paused, 12 new lines. Resume."));
        // With too little room the pill shrinks to the bare number.
        scene.find("pausedPill")->setProperty("roomWidth", 40);
        QCOMPARE(scene.find("pausedPillText")->property("text").toString(), QStringLiteral("12"));
        QMetaObject::invokeMethod(scene.find("pausedPill"), "clicked");
        QCOMPARE(target->jumps(), 1);
        // The pill goes away as a result of the jump itself; the test does not reset the paused
        // state.
        QVERIFY(!scene.find("pausedPill")->isVisible());

        // The second argument says whether the send can be tried again, and Retry shows only then.
        target->setError(QStringLiteral("Couldn't send \u2014 the pane may be busy."), true);
        QTRY_VERIFY(scene.find("composerErrorBanner")->isVisible());
        QVERIFY(scene.find("composerRetry")->isVisible());
        target->setError(QStringLiteral("<b>raw</b>"), false);
        QVERIFY(!scene.find("composerRetry")->isVisible());
        // The message must not be read as rich text, or the tags in it would be taken as
        // formatting and vanish from view.
        QCOMPARE(scene.find("composerErrorText")->property("textFormat").toInt(), int(Qt::PlainText));
    }

    // Every key of the strip carries its own tooltip.
    void keyTooltips_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("help");
        QTest::newRow("up") << "Up" << QStringLiteral("Up arrow \u2014 or press \u2191 when the message box is empty");
        QTest::newRow("right") << "Right" << QStringLiteral("Right arrow \u2014 or press \u2192 when the message box is empty");
        QTest::newRow("escape") << "Escape" << "Escape";
        QTest::newRow("clear line") << "C-u" << "Clear the current line in the remote pane (Ctrl+U)";
    }
    void keyTooltips()
    {
        QFETCH(QString, key);
        QFETCH(QString, help);
        Scene scene(false);
        QVERIFY(scene.window);
        // The temporary string behind qPrintable lives until the end of the full expression, long
        // enough for the lookup. Tooltips are plain properties, so no pane, focus or exposed
        // window is needed.
        QCOMPARE(scene.find(qPrintable(QStringLiteral("navKey_") + key))->property("helpText").toString(), help);
    }

    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Puts everything on screen at once: transcript, paused pill, error banner, palette and hint.
    // The picture is saved for a person to look at and is not compared with a stored one; the
    // checks cover only that it exists and its background.
    void pictures()
    {
        QFETCH(bool, dark);
        Scene scene(dark);
        QVERIFY(scene.window);
        RecordingComposerTarget *target = scene.target();
        target->selectPane(QStringLiteral("%3"), QStringLiteral("claude"), QStringLiteral("api worker"));
        target->setCanSend(true);
        target->setPaused(false, 12);
        target->setError(QStringLiteral("Couldn't send \u2014 the pane may be busy."), true);
        scene.canvas()->replaceLines(transcriptLines);
        QTRY_COMPARE(scene.canvas()->lineCount(), int(transcriptLines.size()));
        scene.focusField();
        typeInto(scene.window.get(), "/c");
        // Waits for full opacity and not just for visibility, because a fading palette is already
        // visible and would be caught half transparent.
        QTRY_COMPARE(scene.find("slashPalette")->opacity(), 1.0);
        QTRY_COMPARE(scene.find("slashHint")->opacity(), 1.0);
        const QImage image = QmlRenderer::grab(scene.window.get());
        QVERIFY(!image.isNull());
        const QString name = dark ? QStringLiteral("composer-dark.png") : QStringLiteral("composer-light.png");
        qInfo().noquote() << QmlRenderer::saveToTestOutput(image, name);
        // The canvas background is the terminal's own colour.
        const QColor corner = image.pixelColor(image.width() / 2, 4);
        // rgb() leaves alpha out, so only the colour itself is compared.
        QCOMPARE(corner.rgb(), scene.canvas()->backgroundColor().rgb());
    }
};

VORLIX_TEST_MAIN_GUI(ComposerViewsTest)
#include "ComposerViewsTest.moc"
