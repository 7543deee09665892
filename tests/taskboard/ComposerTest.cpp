// The send-back composer: what it takes from a paste, the picker and the
// limit of four, the note it sends, and screenshots scaled and compressed
// before they reach the relay with the send-back.
#include "support/AsyncWait.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <RelayClientCore/InMemoryRelayDeviceIDStore.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <TaskBoard/MacTaskBoardStore.h>
#include <TaskBoard/SendBackComposer.h>
#include <relay/RelayPeer.h>
#include <relay/RelayTaskPeer.h>

#include <nlohmann/json.hpp>

#include <QMimeData>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

// Drives a SendBackComposer through its public calls and reads back its note, its image count and
// its preparing flag. The note conversion is checked as a table, and pasting needs no store. The
// sending test chains a relay peer, a task peer on top of it, a store signed in with fixed tokens
// and the composer, then compares what the composer was given with the change the task peer
// recorded.
class ComposerTest : public QObject {
    Q_OBJECT

    // A picture that does not compress well: random noise in colour.
    static QImage noise(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        // The fixed seed gives the same pixels on every run, so the compressed sizes do not vary
        // between runs.
        QRandomGenerator random(7);
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            // Format_RGB32 keeps each pixel in 32 bits, which makes the QRgb cast valid; its top
            // byte has to be 0xff, hence the OR.
            for (int x = 0; x < width; ++x)
                line[x] = random.generate() | 0xff000000u;
        }
        return image;
    }
    static QString saveImage(const QImage &image, const QString &name)
    {
        const QString path = TempHome::current()->path(name);
        // QImage takes the format from the suffix of the name, so a name ending in .png is written
        // without loss.
        image.save(path);
        return path;
    }

private Q_SLOTS:
    void noteAsSent_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces and tabs") << " \t  " << false;
        QTest::newRow("words with spaces, unchanged") << "  fix it " << true;
        // A line break counts as content although spaces and tabs do not, so a check that trims
        // all whitespace would fail this row.
        QTest::newRow("a line break") << "\n" << true;
    }
    void noteAsSent()
    {
        QFETCH(QString, note);
        QFETCH(bool, sent);
        // No value stands for "send no note". Otherwise the text must come back untrimmed: "  fix
        // it " keeps its outer spaces.
        QCOMPARE(SendBackComposer::noteArgument(note), sent ? std::optional(note) : std::nullopt);
    }

    // Text goes to the end of the note; files and pictures are attached, up
    // to four, clearing the error line; files that are no picture are skipped.
    void pastesAndPicks()
    {
        SendBackComposer composer;
        QSignalSpy focus(&composer, &SendBackComposer::noteFocusRequested);
        composer.setNote(QStringLiteral("step 3"));
        QMimeData text;
        text.setText(QStringLiteral(" still old"));
        composer.pasteFrom(&text);
        QCOMPARE(composer.note(), QStringLiteral("step 3 still old"));
        // The spy was made before setNote, so a count of one also shows that setting the note asks
        // for no focus.
        QCOMPARE(focus.count(), 1);

        const QString picture = saveImage(noise(40, 30), QStringLiteral("shot.png"));
        const QString notes = TempHome::current()->path(QStringLiteral("notes.txt"));
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        QMimeData files;
        // The text file comes first, so skipping it must not stop the picture after it from being
        // attached.
        files.setUrls({QUrl::fromLocalFile(notes), QUrl::fromLocalFile(picture)});
        composer.pasteFrom(&files);
        QCOMPARE(composer.imageCount(), 1);

        QMimeData image;
        image.setImageData(noise(10, 10));
        composer.pasteFrom(&image);
        // Two images are attached already and three more would make five, so the last is dropped.
        // The same file three times over also shows that duplicates are kept.
        composer.addImageFiles({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(picture), QUrl::fromLocalFile(picture)});
        QCOMPARE(composer.imageCount(), 4);
        composer.pasteFrom(&image);
        QCOMPARE(composer.imageCount(), 4);
        composer.removeImage(0);
        QCOMPARE(composer.imageCount(), 3);
        composer.cancel();
        QCOMPARE(composer.imageCount(), 0);
        QVERIFY(composer.note().isEmpty());
    }

    // Sent with screenshots: each is a JPEG of at most 1280 pixels a side and
    // 200,000 bytes; without screenshots the send-back leaves at once.
    void sendsCompressedScreenshots()
    {
        RelayPeer peer;
        QVERIFY(peer.start());
        RelayTaskPeer board(peer);
        board.setTasks(nlohmann::json::array({{{"id", "t"}, {"status", "worker_done"}}}));
        MacTaskBoardStore store(RelayClient(peer.baseUrl(), RelayClient::Credential::keychain(), nullptr,
                                            std::make_shared<InMemoryRelayUserTokenStore>(QStringLiteral("token")),
                                            std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("device"))));
        // The load is waited for, so the board has been fetched before the composer acts on task
        // "t".
        AsyncWait::wait(store.loadAsync());
        SendBackComposer composer;
        composer.setStore(&store);
        composer.setTaskId(QStringLiteral("t"));
        QSignalSpy finished(&store, &MacTaskBoardStore::actionFinished);

        composer.setNote(QStringLiteral(" \t"));
        composer.send();
        QVERIFY(!composer.isPreparing());
        QVERIFY(finished.wait(10000));
        // Comparing the whole body proves that a blank note and an empty image list add no keys of
        // their own.
        QVERIFY(board.changes().last().body == nlohmann::json({{"action", "reopen"}}));

        QMimeData big;
        // At 3000 by 2000 the longer side has to shrink to 1280, which leaves a height of about
        // 853.
        big.setImageData(noise(3000, 2000));
        composer.pasteFrom(&big);
        composer.addImageFiles({QUrl::fromLocalFile(saveImage(noise(64, 64), QStringLiteral("small.png")))});
        composer.setNote(QStringLiteral("the header"));
        composer.send();
        // Checked before the wait below runs the event loop: send() has returned while the
        // pictures are still being worked on.
        QVERIFY(composer.isPreparing());
        QVERIFY(finished.wait(30000));
        QVERIFY(!composer.isPreparing());
        const nlohmann::json body = board.changes().last().body;
        QVERIFY(body["note"] == "the header");
        QCOMPARE(body["images"].size(), 2u);
        for (const auto &sent : body["images"]) {
            QVERIFY(sent["ext"] == "jpg");
            const QByteArray jpeg = QByteArray::fromBase64(QByteArray::fromStdString(sent["base64"].get<std::string>()));
            QVERIFY(jpeg.size() <= 200000);
            const QImage decoded = QImage::fromData(jpeg, "JPEG");
            QVERIFY(!decoded.isNull());
            QVERIFY(qMax(decoded.width(), decoded.height()) <= 1280);
        }
        // The limit above would also pass for a picture shrunk too far. The big one was attached
        // first, so it is image 0 and must use the full 1280.
        QCOMPARE(QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(body["images"][0]["base64"].get<std::string>()))).width(), 1280);
    }
};

VORLIX_TEST_MAIN_GUI(ComposerTest)
#include "ComposerTest.moc"
