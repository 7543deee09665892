/*
 * Drives image attachments for a terminal pane from clipboard or file data to the request line
 * that reaches a scripted control peer over a local socket. Pasted data is classified, then routed
 * or loaded into images; an ImageAttachmentController keeps them per target pane, and its send
 * puts them as base64 JPEGs into one request, which the peer answers with a delivery, a refusal or
 * a closed connection. The tests compare that line with what stays pending. Images are mostly told
 * apart by width, so loss, order and duplication show as plain numbers. The peer has to listen
 * before a send that should reach it.
 */
#include "support/AsyncWait.h"
#include "support/FedPipe.h"
#include "support/ScriptedControlPeer.h"
#include "support/TestMain.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <LiveTerminal/MacImageCompressor.h>
#include <TerminalViewer/ImageAttachmentController.h>
#include <TerminalViewer/PasteboardRouter.h>
#include <TerminalViewer/PastedImageLoader.h>

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Callers pick a different width for each image and later recognise it by that width, so the
// colour hardly matters.
QImage solid(int w, int h, QColor color = Qt::red)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Random pixels: JPEG cannot make this small.
QImage noise(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    auto *random = QRandomGenerator::global();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, random->generate());
    return image;
}

} // namespace

// Each test that needs a controller builds its own, with its own client and peer, so no pending
// image carries over to the next test. They share one socket path, which works because the peers
// are locals and the tests run one after another.
class ImageAttachmentTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString socketPath() const { return m_dir.filePath(QStringLiteral("control.sock")); }

    // The images' order as the peer saw them: each image's width, from the
    // decoded JPEG.
    static QList<int> sentWidths(const QByteArray &line)
    {
        // An entry that does not decode gives a null QImage and adds 0 to the list, so a broken
        // image shows up as a wrong width instead of silently shortening the result.
        QList<int> widths;
        const QJsonArray images = ScriptedControlPeer::parse(line).value("args").toObject().value("images").toArray();
        for (const auto &value : images) {
            const QImage image = QImage::fromData(QByteArray::fromBase64(value.toObject().value("base64").toString().toLatin1()), "JPG");
            widths.append(image.width());
        }
        return widths;
    }

private slots:
    // The peer never listens here: everything up to the last send is local state, and that send
    // has nothing to deliver.
    void pendingImagesPerPane()
    {
        ScriptedControlPeer peer;
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        ImageAttachmentController controller(client);
        QSignalSpy changed(&controller, &ImageAttachmentController::pendingImagesChanged);
        controller.setTarget(QString(), QStringLiteral("%1"));
        // Widths 1 to 5 are offered but only four fit. The last one kept has width 4, so a full
        // list turns the new image away and does not push out the oldest.
        for (int i = 1; i <= 5; ++i)
            controller.addImage(solid(i, 1));
        QCOMPARE(controller.pendingCount(), 4);
        QCOMPARE(controller.pendingImages().last().width(), 4);
        // With four images the valid indexes are 0 to 3; 4 and -1 lie just outside on either side
        // and must change nothing.
        controller.removeImage(4);
        controller.removeImage(-1);
        QCOMPARE(controller.pendingCount(), 4);
        // Removing index 0 leaves widths 2, 3 and 4, the three images expected again after the
        // pane switches below.
        controller.removeImage(0);
        QCOMPARE(controller.pendingImages().first().width(), 2);

        // Another pane, and the same pane id on another machine, start empty;
        // coming back shows the first pane's images again.
        controller.setTarget(QString(), QStringLiteral("%2"));
        QCOMPARE(controller.pendingCount(), 0);
        controller.setTarget(QStringLiteral("machine-b"), QStringLiteral("%1"));
        QCOMPARE(controller.pendingCount(), 0);
        controller.setTarget(QString(), QStringLiteral("%1"));
        QCOMPARE(controller.pendingCount(), 3);
        // Four accepted adds, one real removal and three later target switches make eight events.
        // The check is a lower bound, so additional signals do not fail it.
        QVERIFY(changed.count() >= 8);

        // Nothing pending: no send, nothing changes.
        controller.setTarget(QString(), QStringLiteral("%9"));
        // An empty send returns false, yet it is not a failure: no error may be left behind for
        // the user to see.
        QVERIFY(!AsyncWait::wait(controller.send(QStringLiteral("%9"), QString())));
        QVERIFY(!controller.isSending());
        QVERIFY(!controller.hasError());
    }

    // Each row gives the peer's answer and the error text it must lead to. The "-" of the
    // delivered row is not compared; for a success the test checks only that there is no error.
    void sendOutcomes_data()
    {
        QTest::addColumn<QByteArray>("reply");  // the daemon's data, or "close"
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");  // "-": none; a prefix ending in "…": starts with
        QTest::newRow("delivered") << QByteArray(R"({"ok":true,"paths":["/tmp/a.jpg"]})") << true << "-";
        QTest::newRow("refused with text") << QByteArray(R"({"ok":false,"error":"pane busy"})") << false << "pane busy";
        // An empty error text is kept as it came and not replaced by the standard refusal text.
        // hasError() must still be true, so an empty string cannot stand for "no error".
        QTest::newRow("refused with empty text") << QByteArray(R"({"ok":false,"error":""})") << false << "";
        // Here the "error" key is missing altogether, and only then does the controller's own
        // refusal text appear.
        QTest::newRow("refused without text") << QByteArray(R"({"ok":false})") << false
                                              << QString::fromUtf8(ImageAttachmentController::refusedText);
        QTest::newRow("transport failed") << QByteArray("close") << false
                                          << QString::fromUtf8(ImageAttachmentController::sendFailedPrefix) + "…";
    }
    // Sends three images, one of them null, and checks the request, the sending state and what
    // remains pending for each kind of answer.
    void sendOutcomes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        ScriptedControlPeer peer;
        QVERIFY(peer.listen(socketPath()));
        // Refusals go out through okData as well: the exchange itself succeeds and the refusal
        // sits in the "ok" field of the data. Only "close" breaks the connection without an
        // answer.
        peer.setResponder([&](ScriptedControlPeer::Session &session, const QByteArray &line) {
            if (reply == "close")
                session.close();
            else
                session.writeLine(ScriptedControlPeer::okData(line, QJsonDocument::fromJson(reply).object()));
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        ImageAttachmentController controller(client);
        controller.setTarget(QString(), QStringLiteral("%3"));
        controller.addImage(solid(30, 10));
        controller.addImage(QImage());  // cannot be drawn: left out of the send
        controller.addImage(solid(20, 10));
        // Created after the images are added and just before the send, so the two signals counted
        // below are the change to sending and the change back.
        QSignalSpy sending(&controller, &ImageAttachmentController::isSendingChanged);

        QCOMPARE(AsyncWait::wait(controller.send(QStringLiteral("%3"), QStringLiteral("look"))), ok);
        QCOMPARE(sending.count(), 2);
        QVERIFY(!controller.isSending());
        // The request line must have arrived before allLines().first() is read, as first() on an
        // empty list is undefined.
        QVERIFY(peer.waitForLines(1));
        // The null image between the two is missing from the request, and the others keep the
        // order in which they were added.
        QCOMPARE(sentWidths(peer.allLines().first()), (QList<int>{30, 20}));
        QCOMPARE(ScriptedControlPeer::parse(peer.allLines().first()).value("args").toObject().value("text").toString(),
                 QStringLiteral("look"));
        // Success clears all three images, including the null one that was never sent. Failure
        // keeps all three, so the user can try again with the same set.
        if (ok) {
            QCOMPARE(controller.pendingCount(), 0);
            QVERIFY(!controller.hasError());
        } else {
            QCOMPARE(controller.pendingCount(), 3);
            QVERIFY(controller.hasError());
            // chopped(1) takes off the "…" marker, leaving the prefix to compare; the remaining
            // text depends on how the connection failed.
            if (error.endsWith(QStringLiteral("…")))
                QVERIFY2(controller.lastErrorText().startsWith(error.chopped(1)), qPrintable(controller.lastErrorText()));
            else
                QCOMPARE(controller.lastErrorText(), error);
        }
    }

    // Covers three sends in a row: a refused one, a retry during which a new image arrives, and
    // one for that new image.
    void imageAddedDuringASendStaysAndIsSentOnce()
    {
        ScriptedControlPeer peer;
        QVERIFY(peer.listen(socketPath()));
        int replies = 0;
        peer.setResponder([&](ScriptedControlPeer::Session &session, const QByteArray &line) {
            // The first send is refused, then sends are slow and succeed.
            const QJsonObject data = replies++ == 0 ? QJsonObject{{"ok", false}, {"error", "busy"}}
                                                    : QJsonObject{{"ok", true}};
            // replies was already incremented above, so it is 1 while the first request is
            // answered. That refusal goes out at once; later answers wait 300 ms, which leaves
            // time to add an image during the send.
            session.writeLater(replies == 1 ? 0 : 300, ScriptedControlPeer::okData(line, data) + '\n');
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        ImageAttachmentController controller(client);
        controller.setTarget(QString(), QStringLiteral("%4"));
        controller.addImage(solid(11, 5));
        QVERIFY(!AsyncWait::wait(controller.send(QStringLiteral("%4"), QString())));
        QCOMPARE(controller.lastErrorText(), QStringLiteral("busy"));

        auto inFlight = controller.send(QStringLiteral("%4"), QString());
        // Runs the event loop until the send is under way. The next image must be added after the
        // send has taken its own, otherwise it would belong to the same request.
        QTRY_VERIFY(controller.isSending());
        controller.addImage(solid(12, 5));
        QVERIFY(AsyncWait::wait(std::move(inFlight)));
        // The earlier error is cleared; the image added meanwhile is kept.
        QVERIFY(!controller.hasError());
        // A finished send removes the images it took rather than emptying the list: 11 is gone and
        // 12 stays.
        QCOMPARE(controller.pendingCount(), 1);
        QCOMPARE(controller.pendingImages().first().width(), 12);

        QVERIFY(AsyncWait::wait(controller.send(QStringLiteral("%4"), QString())));
        QVERIFY(peer.waitForLines(3));
        QCOMPARE(sentWidths(peer.allLines().at(1)), QList<int>{11});
        QCOMPARE(sentWidths(peer.allLines().at(2)), QList<int>{12});
    }

    // Two sends overlapping (two quick drops): each takes only the images no
    // other send has taken, so every image goes exactly once.
    void overlappingSendsEachOwnTheirImages()
    {
        ScriptedControlPeer peer;
        QVERIFY(peer.listen(socketPath()));
        // The 300 ms delay keeps the first send unanswered while the second one starts, which is
        // what makes them overlap.
        peer.setResponder([&](ScriptedControlPeer::Session &session, const QByteArray &line) {
            session.writeLater(300, ScriptedControlPeer::okData(line, QJsonObject{{"ok", true}}) + '\n');
        });
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        ImageAttachmentController controller(client);
        controller.setTarget(QString(), QStringLiteral("%8"));
        controller.addImage(solid(21, 5));
        auto first = controller.send(QStringLiteral("%8"), QString());
        controller.addImage(solid(22, 5));
        auto second = controller.send(QStringLiteral("%8"), QString());
        QVERIFY(AsyncWait::wait(std::move(first)));
        QVERIFY(AsyncWait::wait(std::move(second)));
        QVERIFY(peer.waitForLines(2));
        QList<int> sent;
        for (const QByteArray &line : peer.allLines())
            sent += sentWidths(line);
        // The order in which the two requests arrive is not part of the rule, so the widths are
        // sorted first. A doubled image would give a third entry, a lost one would leave a single
        // entry.
        std::sort(sent.begin(), sent.end());
        QCOMPARE(sent, (QList<int>{21, 22}));
        QCOMPARE(controller.pendingCount(), 0);
        QVERIFY(!controller.isSending());
    }

    void nothingEncodableIsNotSent()
    {
        ScriptedControlPeer peer;
        QVERIFY(peer.listen(socketPath()));
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        ImageAttachmentController controller(client);
        controller.setTarget(QString(), QStringLiteral("%5"));
        controller.addImage(QImage());
        // A QImage with a zero side is null too, so both entries are impossible to encode although
        // they were built differently.
        controller.addImage(QImage(0, 10, QImage::Format_ARGB32));
        QVERIFY(!AsyncWait::wait(controller.send(QStringLiteral("%5"), QString())));
        QCOMPARE(controller.lastErrorText(), QString::fromUtf8(ImageAttachmentController::encodeFailedText));
        // Both images stay pending after the failure. The peer is listening, so zero sessions
        // means that the controller gave up before it opened a connection.
        QCOMPARE(controller.pendingCount(), 2);
        QCOMPARE(peer.sessionCount(), 0);
    }

    void compressor()
    {
        // The longer side is brought to 1280 and the other follows: 1280 / 4000 = 0.32, and 2000 *
        // 0.32 = 640.
        const auto wide = MacImageCompressor::resizedBitmap(solid(4000, 2000), 1280);
        QCOMPARE(wide->size(), QSize(1280, 640));
        // An image already within the limit keeps its size; nothing is scaled up.
        QCOMPARE(MacImageCompressor::resizedBitmap(solid(300, 200), 1280)->size(), QSize(300, 200));
        // The scaled height would be 1 * 1280 / 5000 = 0.256, which rounds to 0 and would make a
        // null image, so a side never goes below 1.
        QCOMPARE(MacImageCompressor::resizedBitmap(solid(5000, 1), 1280)->size(), QSize(1280, 1));
        QVERIFY(!MacImageCompressor::resizedBitmap(QImage(), 1280));

        const auto small = MacImageCompressor::encode(solid(100, 100));
        QCOMPARE(small->ext, QStringLiteral("jpg"));
        QVERIFY(!QImage::fromData(QByteArray::fromBase64(small->base64.toLatin1()), "JPG").isNull());
        // Over budget at every quality: the last (smallest) encoding is kept.
        const auto big = MacImageCompressor::encode(noise(600, 600), 1280, 1000);
        QVERIFY(big && QByteArray::fromBase64(big->base64.toLatin1()).size() > 1000);
        // This budget is far above what 600x600 pixels can need, so the first encoding already
        // fits. It has to be larger than the one made under the 1000 byte budget, which shows that
        // the budget really lowers the quality.
        const auto q55 = MacImageCompressor::encode(noise(600, 600), 1280, 100000000);
        QVERIFY(QByteArray::fromBase64(q55->base64.toLatin1()).size() > QByteArray::fromBase64(big->base64.toLatin1()).size());
    }

    // The mixed rows fix the precedence: files win over a picture, a picture wins over text, and a
    // web address does not count as a file, so its text is used. Spaces alone are still text; only
    // a text of length zero is Empty.
    void pasteboardClassification_data()
    {
        QTest::addColumn<QStringList>("parts");  // file, web, image, text:<t>
        QTest::addColumn<int>("kind");
        QTest::newRow("file and its picture") << QStringList{"file", "image"} << int(PasteboardRouter::Content::Kind::Files);
        QTest::newRow("image and text") << QStringList{"image", "text:hi"} << int(PasteboardRouter::Content::Kind::Image);
        QTest::newRow("web address and text") << QStringList{"web", "text:x"} << int(PasteboardRouter::Content::Kind::Text);
        QTest::newRow("three spaces") << QStringList{"text:   "} << int(PasteboardRouter::Content::Kind::Text);
        QTest::newRow("empty text") << QStringList{"text:"} << int(PasteboardRouter::Content::Kind::Empty);
        QTest::newRow("nothing") << QStringList{} << int(PasteboardRouter::Content::Kind::Empty);
    }
    void pasteboardClassification()
    {
        QFETCH(QStringList, parts);
        QFETCH(int, kind);
        QMimeData mime;
        QList<QUrl> urls;
        // Builds the clipboard data from the row's words. Anything that is not one of the three
        // fixed words is taken as "text:" plus content, and mid(5) skips those five characters, so
        // "text:" alone sets an empty string.
        for (const QString &part : parts) {
            if (part == QLatin1String("file"))
                urls.append(QUrl::fromLocalFile(m_dir.filePath("a.png")));
            else if (part == QLatin1String("web"))
                urls.append(QUrl(QStringLiteral("https://example.com/a.png")));
            else if (part == QLatin1String("image"))
                mime.setImageData(solid(3, 3));
            else
                mime.setText(part.mid(5));
        }
        // An empty URL list is not set at all, so rows without URLs do not carry a URL format that
        // real clipboard data would lack.
        if (!urls.isEmpty())
            mime.setUrls(urls);
        const auto content = PasteboardRouter::classify(&mime);
        QCOMPARE(int(content.kind), kind);
        if (content.kind == PasteboardRouter::Content::Kind::Text)
            QCOMPARE(content.text, mime.text());
    }

    void routingAndLoading()
    {
        ScriptedControlPeer peer;
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        ImageAttachmentController controller(client);
        controller.setTarget(QString(), QStringLiteral("%6"));
        controller.addImage(solid(1, 1));
        PasteboardRouter::Content images;
        images.kind = PasteboardRouter::Content::Kind::Image;
        // Widths 2 to 7 meet a list that already holds width 1. With room for four in total, 2, 3
        // and 4 get in and the other three are dropped, so the last width is 4.
        for (int i = 0; i < 6; ++i)
            images.images.append(solid(2 + i, 1));
        // Images are consumed by the controller and nothing comes back. Text takes the other way:
        // it is returned to the caller with its surrounding spaces intact.
        QCOMPARE(PasteboardRouter::route(images, controller), std::nullopt);
        QCOMPARE(controller.pendingCount(), 4);
        QCOMPARE(controller.pendingImages().last().width(), 4);
        PasteboardRouter::Content text;
        text.kind = PasteboardRouter::Content::Kind::Text;
        text.text = QStringLiteral(" x ");
        QCOMPARE(PasteboardRouter::route(text, controller), QStringLiteral(" x "));

        // Files in order; a text file yields no image and is skipped.
        QVERIFY(solid(7, 7).save(m_dir.filePath("one.png")));
        QFile textFile(m_dir.filePath("notes.txt"));
        QVERIFY(textFile.open(QIODevice::WriteOnly) && textFile.write("plain") > 0);
        // Closing flushes QFile's buffer, so the loader finds the five bytes on disk rather than
        // an empty file.
        textFile.close();
        QVERIFY(solid(9, 9).save(m_dir.filePath("two.jpg")));
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(m_dir.filePath("one.png")), QUrl::fromLocalFile(m_dir.filePath("notes.txt")),
                       QUrl::fromLocalFile(m_dir.filePath("two.jpg"))});
        // The text file among the URLs does not make the whole paste unacceptable; it is left out
        // later, when the images are loaded.
        QVERIFY(PastedImageLoader::accepts(files));
        const QList<QImage> loaded = AsyncWait::wait(PastedImageLoader::loadImages(files));
        // Checked before at(0) and at(1), which need both entries to exist. Widths 7 and 9 then
        // prove that the order of the URLs survives the loading.
        QCOMPARE(loaded.size(), 2);
        QCOMPARE(loaded.at(0).width(), 7);
        QCOMPARE(loaded.at(1).width(), 9);
        QMimeData picture;
        picture.setImageData(solid(5, 5));
        QCOMPARE(AsyncWait::wait(PastedImageLoader::loadImages(picture)).first().width(), 5);
        QMimeData plain;
        plain.setText(QStringLiteral("x"));
        QVERIFY(!PastedImageLoader::accepts(plain));

        // A named pipe named like an image, with a picture waiting behind it, is not read.
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && solid(6, 6).save(&buffer, "PNG"));
        FedPipe pipe(m_dir.filePath("pipe.png"), png);
        QVERIFY(pipe.isValid());
        QCOMPARE(AsyncWait::wait(PastedImageLoader::loadImage(QUrl::fromLocalFile(pipe.path()))), std::nullopt);
        // The missing result alone could also come from a read that failed. This shows that the
        // loader recognised the pipe without opening it, which could otherwise block on a pipe
        // nobody writes to.
        QVERIFY(!pipe.wasOpened());
    }

    void copyToTheClipboard()
    {
        ScriptedControlPeer peer;
        ControlPlaneClient client(socketPath(), std::nullopt, 10.0);
        ImageAttachmentController controller(client);
        controller.setTarget(QString(), QStringLiteral("%7"));
        // A marker text: copying with no pending image must return false and leave the user's
        // clipboard as it was.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        QVERIFY(!controller.copyPendingImagesToPasteboard());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        controller.addImage(solid(6, 4));
        QVERIFY(controller.copyPendingImagesToPasteboard());
        // The clipboard owns this object, so it is fetched after the copy and used before anything
        // else changes the clipboard.
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime->hasFormat(QStringLiteral("image/png")));
        // Decodes the stored bytes again, so the test covers a usable picture of 6x4 and not just
        // the presence of the format name.
        QCOMPARE(QImage::fromData(mime->data(QStringLiteral("image/png"))).size(), QSize(6, 4));
    }
};

VORLIX_TEST_MAIN_GUI(ImageAttachmentTest)
#include "ImageAttachmentTest.moc"
