// Images in the composer for a pane of another machine: they wait in the
// bar (at most four, shown with a counter and a remove button each) and go
// with the draft when it is sent, here through the image controller's own
// daemon client to a real pane of the reference daemon.

#include "ViewerModelWorld.h"

#include <NativeTerminals/TerminalComposer.h>
#include <TerminalViewer/ImageAttachmentController.h>
#include <UiKit/VovevTheme.h>

#include "support/QmlRenderer.h"
#include "support/RecordingComposerTarget.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

namespace {

// The text side is a recording target, while the image side is the controller passed in from the
// test, so sends that carry images take the real route. The images property is required and must
// be given at creation. The aliases let the test reach the target and the bar from C++.
const QByteArray imagesScene = R"(
import QtQuick
import Vorlix.UiKit
import Vorlix.TerminalViewer
import Vorlix.NativeTerminals
import VorlixTest.NativeTerminals

Window {
    id: window
    required property ImageAttachmentController images
    property alias target: target
    property alias bar: bar
    width: 640
    height: 200
    visible: true
    color: VovevTheme.panel

    RecordingComposerTarget { id: target }

    TerminalComposerBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        model: target
        imageController: window.images
    }
}
)";

// One flat colour per image lets a single pixel tell later which image is still waiting.
QImage swatch(Qt::GlobalColor colour)
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Goes through the composer's own paste, with mime data as a clipboard would hold it, so the limit
// on waiting images applies.
void pasteImage(TerminalComposer &composer, Qt::GlobalColor colour)
{
    QMimeData mime;
    mime.setImageData(swatch(colour));
    composer.paste(&mime);
}

} // namespace

// The single test is one long sequence: the waiting images, the draft, the history and the lines
// recorded by the agent carry over from step to step, so steps cannot be moved or dropped without
// changing later counts.
class ComposerImagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DaemonFixture> m_daemon;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        m_daemon = std::make_unique<DaemonFixture>();
        // The tmux server goes first, so that the daemon does not start on top of panes left from
        // before.
        m_daemon->killTmuxServer();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
    }
    void cleanupTestCase() { m_daemon.reset(); }

    void imagesWaitInTheBarAndGoWithTheText()
    {
        // The agent in the pane writes what it receives to this file, which is how the test sees
        // what really arrived there.
        const QString record = TempHome::current()->path(QStringLiteral("agent-input.txt"));
        const QString pane = ViewerModelWorld::recordingAgent(QStringLiteral("images"), QStringLiteral("claude"), record);
        ControlPlaneClient client(ControlPlaneClient::defaultSocketPath(), std::nullopt, 10.0);
        ImageAttachmentController images(client);
        // The controller has a target of its own beside the composer's, and both must name the
        // same pane; the refused send further down changes both as well.
        images.setTarget(QStringLiteral("7"), pane);

        // Client, controller and engine are declared before the window, so they are destroyed
        // after it and the scene never outlives what it uses.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(imagesScene, QUrl(QStringLiteral("qrc:/images-scene.qml")));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{"images", QVariant::fromValue(&images)}})));
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *target = window->property("target").value<RecordingComposerTarget *>();
        auto *composer = window->property("bar").value<QObject *>()->property("composer").value<TerminalComposer *>();
        const auto find = [&](const char *name) {
            return QmlRenderer::findItem(window->contentItem(), QString::fromLatin1(name));
        };
        target->selectPane(pane, QStringLiteral("claude"), QStringLiteral("api worker"));
        target->setCanSend(true);
        target->setOtherMachine(true);
        QVERIFY(find("attachImage")->isEnabled());
        QVERIFY(!find("composerAttachments")->isVisible());

        // Five pasted: four wait, the counter warns, the attach button rests.
        for (Qt::GlobalColor colour : {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta})
            pasteImage(*composer, colour);
        // The fifth image is dropped at once, without replacing one that already waits.
        QCOMPARE(composer->pendingImageCount(), 4);
        QTRY_VERIFY(find("composerAttachments")->isVisible());
        QCOMPARE(find("composerImageCounter")->property("text").toString(), QStringLiteral("4/4"));
        // The counter's colour is compared with the theme's value and not with a fixed one, so a
        // change of palette does not break the test.
        QObject *theme = qmlAttachedPropertiesObject<VovevTheme>(window->property("bar").value<QObject *>(), true);
        QCOMPARE(find("composerImageCounter")->property("color").value<QColor>(),
                 theme->property("reconnecting").value<QColor>());
        QVERIFY(!find("attachImage")->isEnabled());
        QmlRenderer::saveToTestOutput(QmlRenderer::grab(window.get()), QStringLiteral("composer-images-light.png"));
        // Switched after the light picture is taken, so the rest of the test, and the picture at
        // its end, is in dark.
        qobject_cast<VovevThemeAttached *>(theme)->setScheme(VovevThemeAttached::Dark);

        // Removing one makes room; of the picked files, one is no picture and
        // one is over the limit.
        QMetaObject::invokeMethod(find("removeImage_0"), "clicked");
        // Red was pasted first and removed, so green moves up to the front and three images
        // remain.
        QCOMPARE(images.pendingImages().first().pixel(0, 0), swatch(Qt::green).pixel(0, 0));
        QTemporaryDir folder;
        const QString notes = folder.filePath(QStringLiteral("notes.png"));
        QFile text(notes);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        // The text file has a .png name, so it can only be turned down by its content. It comes
        // first in the list, which also shows that a bad file does not stop the ones after it:
        // one.png fills the free place and two.png finds none.
        QList<QUrl> picked{QUrl::fromLocalFile(notes)};
        for (const char *name : {"one.png", "two.png"}) {
            QVERIFY(swatch(Qt::cyan).save(folder.filePath(QString::fromLatin1(name))));
            picked << QUrl::fromLocalFile(folder.filePath(QString::fromLatin1(name)));
        }
        composer->attachPickedImages(picked);
        QTRY_COMPARE(composer->pendingImageCount(), 4);
        // QTRY_COMPARE returns as soon as it sees 4. The extra wait gives a wrongly accepted fifth
        // image time to show up.
        TestWait::run(200);
        QCOMPARE(composer->pendingImageCount(), 4);

        // A blank draft: the images go alone, and nothing joins the history.
        composer->setDraft(QStringLiteral("  "));
        // Two blanks alone are no message; the waiting images make the draft sendable.
        QVERIFY(composer->canSubmit());
        composer->submit();
        QTRY_COMPARE_WITH_TIMEOUT(composer->pendingImageCount(), 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!ViewerModelWorld::recordedLines(record).isEmpty(), 15000);
        // All four images arrive as paths within one recorded line, so they went as one message
        // and not as four.
        QCOMPARE(ViewerModelWorld::recordedLines(record).last().count(QStringLiteral("/daemon/images/")), 4);
        QVERIFY(target->sentHistory(pane).isEmpty());
        // The recording target saw no text, because a send with images goes through the
        // controller.
        QVERIFY(target->sentTexts().isEmpty());

        // With words: the words lead, and they are remembered.
        pasteImage(*composer, Qt::gray);
        composer->setDraft(QStringLiteral("what broke here?"));
        composer->submit();
        QTRY_VERIFY_WITH_TIMEOUT(composer->draft().isEmpty(), 15000);
        // One line from the first send and one from this: the words and the image path arrive
        // together.
        QTRY_COMPARE_WITH_TIMEOUT(ViewerModelWorld::recordedLines(record).size(), 2, 15000);
        const QString withWords = ViewerModelWorld::recordedLines(record).last();
        QVERIFY2(withWords.startsWith(QStringLiteral("what broke here? ")) && withWords.count(QStringLiteral("/daemon/images/")) == 1,
                 qPrintable(withWords));
        // The history keeps the words as typed, without the image path.
        QCOMPARE(target->sentHistory(pane), QStringList{QStringLiteral("what broke here?")});
        QVERIFY(composer->errorText().isEmpty());

        // A refused send keeps the images and the draft, and says why.
        images.setTarget(QStringLiteral("7"), QStringLiteral("%999"));
        target->selectPane(QStringLiteral("%999"), QStringLiteral("claude"));
        pasteImage(*composer, Qt::black);
        composer->setDraft(QStringLiteral("again"));
        composer->submit();
        QTRY_VERIFY_WITH_TIMEOUT(!composer->errorText().isEmpty(), 15000);
        // The composer shows the controller's own reason and does not word one itself.
        QCOMPARE(composer->errorText(), images.lastErrorText());
        QTRY_VERIFY(find("composerErrorBanner")->isVisible());
        QCOMPARE(composer->pendingImageCount(), 1);
        QCOMPARE(composer->draft(), QStringLiteral("again"));
        QmlRenderer::saveToTestOutput(QmlRenderer::grab(window.get()), QStringLiteral("composer-images-dark.png"));
    }
};

VORLIX_TEST_MAIN_GUI(ComposerImagesTest)
#include "ComposerImagesTest.moc"
