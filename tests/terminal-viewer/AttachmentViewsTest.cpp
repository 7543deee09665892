// The drop overlay and the transfer chip: their texts (where files would go,
// the transfer's phase with a truncated percentage, a failure's reason), that
// neither takes input, and renders in the light and dark schemes for review.
#include "DropTestFiles.h"
#include "ViewerModelWorld.h"

#include "support/QmlRenderer.h"
#include "support/TestMain.h"

#include <TerminalViewer/AttachmentTexts.h>
#include <TerminalViewer/ImageAttachmentController.h>
#include <TerminalViewer/TerminalFileDropHandler.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <limits>

using DropDestination = TerminalFileDropHandler::Destination;

// Text rules are tested by calling AttachmentTexts directly with a table of rows, and the views by
// loading small pieces of QML written inline. Models, handlers and controllers are made in C++ and
// handed to the QML as required properties, so a test can change them and watch the views follow.
class AttachmentViewsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ViewerModelWorld> m_world;

    // The QML for the rendered picture. Just the scheme line differs between light and dark, so
    // the two pictures can be compared. The names used for the required properties must match
    // those that render() passes in.
    static QByteArray scene(bool dark)
    {
        // The first piece is made a QByteArray so that + joins text; two plain literals can't be
        // added. Neighbouring literals with no + between them are joined by the compiler.
        return QByteArray("import QtQuick\nimport Vorlix.UiKit\nimport Vorlix.Panes\nimport Vorlix.TerminalViewer\n"
                          "Rectangle {\n"
                          "  id: root; color: VovevTheme.base\n"
                          "  VovevTheme.scheme: ")
            + (dark ? "VovevTheme.Dark" : "VovevTheme.Light")
            + "\n"
              "  required property TerminalViewerModel copying\n"
              "  required property TerminalViewerModel attached\n"
              "  required property TerminalViewerModel failed\n"
              "  required property ImageAttachmentController images\n"
              "  Rectangle { anchors.fill: parent; anchors.margins: 8; anchors.topMargin: 40; color: VovevTheme.terminalCanvasFill }\n"
              "  TerminalFileDropOverlay { objectName: 'overlay'; anchors.fill: parent;\n"
              "    destination: TerminalFileDropHandler.Remote; machineName: '  studio-mac  '; isTargeted: true }\n"
              "  Row { x: 12; y: 8; spacing: 4\n"
              "    PaneAttachmentPickerButton { viewerModel: root.copying; imageController: root.images }\n"
              "    PaneAttachmentPickerButton { viewerModel: root.copying; imageController: root.images; imagesOnly: true }\n"
              "    PaneAttachmentPickerButton { viewerModel: root.failed; imageController: root.images } }\n"
              "  Column { anchors.horizontalCenter: parent.horizontalCenter; anchors.bottom: parent.bottom;\n"
              "    anchors.bottomMargin: 42; spacing: 8\n"
              "    AttachmentTransferStatus { viewerModel: root.copying; anchors.horizontalCenter: parent.horizontalCenter }\n"
              "    AttachmentTransferStatus { viewerModel: root.attached; anchors.horizontalCenter: parent.horizontalCenter }\n"
              "    AttachmentTransferStatus { viewerModel: root.failed; anchors.horizontalCenter: parent.horizontalCenter }\n"
              "  }\n"
              "}\n";
    }

private Q_SLOTS:
    // Runs before each test and also before each data row, so no transfer, selection or message is
    // left from the row before.
    void init() { m_world = std::make_unique<ViewerModelWorld>(); }
    // Models made in a test are its locals, so they are gone by the time the world they came from
    // is destroyed here.
    void cleanup() { m_world.reset(); }

    // A remote machine's name is trimmed first and judged afterwards: " \tstudio\n " becomes
    // "studio", while "   " has nothing left and gets the same general wording as no name at all.
    void dropPrompt_data()
    {
        QTest::addColumn<int>("destination");
        QTest::addColumn<QString>("machineName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("this machine") << int(DropDestination::Local) << QString()
                                      << QStringLiteral("Drop to copy into this pane's uploads and type the paths");
        // This row gives a name although the text doesn't use it: being unreachable decides the
        // wording before the name counts.
        QTest::newRow("unreachable") << int(DropDestination::Unavailable) << QStringLiteral("studio")
                                     << QStringLiteral("This computer can't be reached right now; files can't be sent to it");
        QTest::newRow("named machine, trimmed") << int(DropDestination::Remote) << QStringLiteral(" \tstudio\n ")
                                                << QStringLiteral("Release to send to studio");
        QTest::newRow("blank name") << int(DropDestination::Remote) << QStringLiteral("   ")
                                    << QStringLiteral("Release to send to the other computer");
        QTest::newRow("no name") << int(DropDestination::Remote) << QString()
                                 << QStringLiteral("Release to send to the other computer");
    }

    void dropPrompt()
    {
        QFETCH(int, destination);
        QFETCH(QString, machineName);
        QFETCH(QString, expected);
        // The destination travels through the table as an int and is turned back into the enum
        // here.
        QCOMPARE(AttachmentTexts::dropPrompt(m_world->language, DropDestination(destination), machineName), expected);
    }

    // The rows cover the three phases. A percentage belongs to copying alone and is cut, not
    // rounded, so 100% can't appear before the fraction reaches 1.
    void transferLabel_data()
    {
        using Phase = AttachmentTransfer::Phase;
        QTest::addColumn<bool>("remote");
        QTest::addColumn<std::optional<double>>("fraction");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("composerError");
        QTest::addColumn<QString>("expected");
        // The column's type is std::optional<double>, and a row's value must have exactly that
        // type; a bare std::nullopt would not match.
        const auto none = std::optional<double>();
        QTest::newRow("copying, no fraction") << false << none << int(Phase::Copying) << QString()
                                              << QStringLiteral("Copying report.pdf");
        // 0.999 gives 99.9 and shows 99%, where rounding would claim 100%. The remote flag is what
        // turns "Copying" into "Uploading".
        QTest::newRow("uploading 0.999") << true << std::optional(0.999) << int(Phase::Copying) << QString()
                                         << QStringLiteral("Uploading report.pdf 99%");
        // 0.426 gives 42.6 and shows 42%.
        QTest::newRow("copying 0.426") << false << std::optional(0.426) << int(Phase::Copying) << QString()
                                       << QStringLiteral("Copying report.pdf 42%");
        // NaN compares false with every number, so limiting a value to a range can't be relied on
        // to catch it. It is treated as having no fraction.
        QTest::newRow("not a number") << false << std::optional(std::numeric_limits<double>::quiet_NaN())
                                      << int(Phase::Copying) << QString() << QStringLiteral("Copying report.pdf");
        // A fraction above 1 is held at 1, so 7.5 shows 100% and not 750%.
        QTest::newRow("beyond one") << false << std::optional(7.5) << int(Phase::Copying) << QString()
                                    << QStringLiteral("Copying report.pdf 100%");
        // The fraction is still set here, yet an attached file shows none: the phase decides, not
        // the presence of a fraction.
        QTest::newRow("attached, no percentage") << false << std::optional(1.0) << int(Phase::Attached) << QString()
                                                 << QStringLiteral("Attached report.pdf");
        // A reason replaces the whole label, file name included. The next row shows the fallback,
        // which names the file because there is nothing else to tell.
        QTest::newRow("failed with a reason") << true << none << int(Phase::Failed)
                                              << QStringLiteral("Drop one file at a time.")
                                              << QStringLiteral("Drop one file at a time.");
        QTest::newRow("failed without one") << false << none << int(Phase::Failed) << QString()
                                            << QStringLiteral("Couldn't attach: report.pdf");
    }

    void transferLabel()
    {
        QFETCH(bool, remote);
        QFETCH(std::optional<double>, fraction);
        QFETCH(int, phase);
        QFETCH(QString, composerError);
        QFETCH(QString, expected);
        // The item is built straight from its four values, so phases and fractions can be tried
        // without running a transfer.
        const AttachmentTransferItem item(
            AttachmentTransfer{QStringLiteral("report.pdf"), remote, fraction, AttachmentTransfer::Phase(phase)});
        QCOMPARE(AttachmentTexts::transferLabel(m_world->language, item, composerError), expected);
    }

    // Both views only inform: no input reaches them. Rendered for review.
    void render_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // A model holds one transfer at a time, so showing copying, attached and failed side by side
    // takes three models.
    void render()
    {
        QFETCH(bool, dark);
        auto copying = m_world->makeModel();
        auto attached = m_world->makeModel();
        auto failed = m_world->makeModel();
        // Just this model has a pane selected. The picker buttons follow the selection, so the
        // picture shows them enabled for `copying` and disabled for `failed`.
        copying->select(QStringLiteral("%1"), false);
        ImageAttachmentController images(*copying->client());
        // Progress is reported against the id that the start returned, so the id is kept for the
        // next call. The chip then reads 42%.
        const QUuid id = copying->beginAttachmentTransfer(QStringLiteral("screenshot 2026-12-14.png"));
        copying->updateLocalUploadProgress(0.426, id);
        // This transfer starts and ends in one expression, which leaves the chip in its attached
        // state.
        attached->endLocalUpload(attached->beginAttachmentTransfer(QStringLiteral("3 files")));
        // A long reason is used so that the picture shows how the chip copes with much more text
        // than a file name.
        failed->failAttachmentTransfer(failed->beginAttachmentTransfer(QStringLiteral("big.zip")),
                                       QStringLiteral("This file is 12 MB; files up to 3 MB can be sent to another computer."));

        // Declared after the models and the image controller, so the engine is destroyed before
        // the objects its QML was bound to.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QString error;
        // A missing required property or an error in the QML gives a null image, with the cause in
        // `error`.
        const QImage image = QmlRenderer::renderSource(
            engine, scene(dark), QSize(560, 320), &error,
            {{QStringLiteral("copying"), QVariant::fromValue(copying.get())},
             {QStringLiteral("attached"), QVariant::fromValue(attached.get())},
             {QStringLiteral("failed"), QVariant::fromValue(failed.get())},
             {QStringLiteral("images"), QVariant::fromValue(&images)}});
        QVERIFY2(!image.isNull(), qPrintable(error));
        // The scheme is part of the file name, so the second row doesn't overwrite the first one's
        // picture.
        QmlRenderer::saveToTestOutput(image, QStringLiteral("terminal-drop-overlay-%1.png")
                                                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        // The accent border is drawn 12 points inside the frame.
        const QColor border = image.pixelColor(12 + 1, 160);
        // x = 13 is one pixel into the border, while x = 6 lies outside the canvas, which starts
        // at 8. Both are taken at half the height of 320. The colours just have to differ, so the
        // test holds in both schemes without naming the accent.
        QVERIFY2(border != image.pixelColor(6, 160), qPrintable(border.name()));
    }

    void viewsTakeNoInput()
    {
        auto model = m_world->makeModel();
        // The chip needs a running transfer to be visible, so one is started before the views are
        // made.
        const QUuid id = model->beginAttachmentTransfer(QStringLiteral("a.txt"));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // The aliases let C++ reach the two inner items by property. The overlay gets no
        // isTargeted, so it starts out hidden.
        component.setData("import QtQuick\nimport Vorlix.Panes\nimport Vorlix.TerminalViewer\n"
                          "Item { required property TerminalViewerModel model\n"
                          "  property alias overlay: overlay; property alias chip: chip\n"
                          "  TerminalFileDropOverlay { id: overlay; destination: TerminalFileDropHandler.Local }\n"
                          "  AttachmentTransferStatus { id: chip; viewerModel: model } }\n",
                          QUrl());
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model.get())}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *overlay = root->property("overlay").value<QQuickItem *>();
        auto *chip = root->property("chip").value<QQuickItem *>();
        QVERIFY(overlay && chip);
        // A disabled item gets no mouse or key events in Qt Quick, so clicks go on to the terminal
        // beneath. Both must stay disabled even while they are visible.
        QVERIFY(!overlay->isEnabled() && !chip->isEnabled());
        QVERIFY(!overlay->property("shown").toBool());
        // Shows the overlay without a drag, which proves that `shown` was false for lack of a
        // target and not because the view can't appear.
        overlay->setProperty("forceVisible", true);
        QVERIFY(overlay->property("shown").toBool());
        QVERIFY(chip->isVisible());
        // Cancelling clears the transfer, and the chip goes at once through its binding, so no
        // wait is needed.
        model->cancelAttachmentTransfer(id);
        QVERIFY(!chip->isVisible());
    }

    // A drop area hands a QML drop to the handler, which reads what it carries.
    void dropAreaHandsItsDropOver()
    {
        auto model = m_world->makeModel();
        TerminalFileDropHandler handler;
        // The model has no pane selected on purpose: the drop is taken, and the delivery then ends
        // with a message that can be checked.
        handler.setViewerModel(model.get());
        handler.setLanguage(&m_world->language);
        // The drop carries a path, so a real file has to be there for the handler to read.
        const QString path = DropTestFiles::write(QStringLiteral("a.txt"), "alpha");

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // The two counters tell the steps apart: enterCount rises when the handler accepts what is
        // dragged, takeCount when it takes the drop. A refused drag leaves both as they are.
        component.setData("import QtQuick\nimport Vorlix.TerminalViewer\n"
                          "Window { width: 200; height: 200; visible: true\n"
                          "  required property TerminalFileDropHandler handler\n"
                          "  property int enterCount: 0; property int takeCount: 0\n"
                          "  DropArea { anchors.fill: parent\n"
                          "    onEntered: (drag) => { drag.accepted = handler.accepts(drag); if (drag.accepted) enterCount++ }\n"
                          "    onDropped: (drop) => { if (handler.handleDrop(drop)) { takeCount++; drop.accept() } } } }\n",
                          QUrl());
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties({{QStringLiteral("handler"), QVariant::fromValue(&handler)}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        // The events below are sent to the window, which should be on screen before it is asked to
        // find the drop area under the pointer.
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // Sends an enter and then a drop, as a real drag would, since a drop area that has not
        // accepted the enter doesn't get the drop. sendEvent returns after the event has been
        // handled, so the counters can be read right away. The point 50, 50 lies inside the 200 by
        // 200 window.
        const auto dragAndDrop = [window](QMimeData &mime) {
            QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &enter);
            QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &drop);
        };
        // Plain text is refused on entering. That it isn't taken either shows further down, where
        // takeCount is 1 after both drops.
        QMimeData words;
        words.setText(QStringLiteral("plain words"));
        dragAndDrop(words);
        QCOMPARE(root->property("enterCount").toInt(), 0);

        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(path)});
        dragAndDrop(files);
        QCOMPARE(root->property("enterCount").toInt(), 1);
        QCOMPARE(root->property("takeCount").toInt(), 1);
        // The transfer bears the file's name as soon as the drop is taken. The delivery itself
        // finishes later, which is why the message is waited for.
        QCOMPARE(model->attachments()->attachmentTransfer()->name, QStringLiteral("a.txt"));
        // No pane is selected: the delivery ends with that reason.
        QTRY_COMPARE(model->composer()->composerErrorText(), QStringLiteral("Select a pane first."));
    }

    // The picker's buttons: disabled without a pane; the paper clip offers
    // files or a folder (two dialogs), the photo button images only.
    void pickerButtons()
    {
        // This model starts without a pane, so the disabled state can be seen before the selection
        // is made below.
        auto model = m_world->makeModel();
        ImageAttachmentController images(*model->client());
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vorlix.Panes\nimport Vorlix.TerminalViewer\n"
                          "Item { width: 120; height: 40\n"
                          "  required property TerminalViewerModel model\n"
                          "  required property ImageAttachmentController images\n"
                          "  property alias files: files; property alias photos: photos\n"
                          "  Row { PaneAttachmentPickerButton { id: files; viewerModel: model; imageController: images }\n"
                          "        PaneAttachmentPickerButton { id: photos; viewerModel: model; imageController: images;\n"
                          "                                     imagesOnly: true } } }\n",
                          QUrl());
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue(model.get())},
             {QStringLiteral("images"), QVariant::fromValue(&images)}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *files = root->property("files").value<QQuickItem *>();
        auto *photos = root->property("photos").value<QQuickItem *>();
        QVERIFY(files && photos);
        QVERIFY(!files->isEnabled() && !photos->isEnabled());
        QCOMPARE(files->property("tip").toString(), QStringLiteral("Attach files or folders"));
        QCOMPARE(photos->property("tip").toString(), QStringLiteral("Attach images"));
        // The selection is made after the buttons exist, so this shows that they follow the model
        // and don't just read it once.
        model->select(QStringLiteral("%3"), false);
        QVERIFY(files->isEnabled() && photos->isEnabled());

        // The dialogs are found by object name under their own buttons, before a click, so they
        // have to exist from the start and not be made on demand.
        auto *fileDialog = photos->findChild<QObject *>(QStringLiteral("attachmentFileDialog"));
        auto *folderDialog = files->findChild<QObject *>(QStringLiteral("attachmentFolderDialog"));
        QVERIFY(fileDialog && folderDialog);
        // The photo button has one kind of thing to offer, so its click leads to the file dialog
        // without a choice in between.
        QMetaObject::invokeMethod(photos, "clicked");
        QVERIFY(fileDialog->property("imagesOnly").toBool());
        const QStringList filters = fileDialog->property("nameFilters").toStringList();
        // A single filter means that there is no entry for all files by which something other than
        // an image could be picked.
        QVERIFY2(filters.size() == 1 && filters.first().startsWith(QLatin1String("Images (")) && filters.first().contains(QLatin1String("*.png")),
                 qPrintable(filters.join(QLatin1Char(';'))));
        // Closes the dialog so that it isn't still open when the QML that owns it is destroyed.
        QMetaObject::invokeMethod(fileDialog, "close");
    }

    // The large-folder question shows over the window; its second button
    // declines, and the transfer goes without a message.
    void largeFolderQuestionOverTheWindow()
    {
        auto model = m_world->makeModel();
        // Without a pane the delivery would end with "Select a pane first." and the question would
        // not be reached.
        model->select(QStringLiteral("%9"), false);
        const QString folder = TempHome::current()->path(QStringLiteral("large"));
        QVERIFY(QDir().mkpath(folder));
        QFile disk(folder + QStringLiteral("/disk.img"));
        // One byte above the limit is enough to bring up the question. resize() sets the file's
        // length, so the test has no need to write that many bytes.
        QVERIFY(disk.open(QIODevice::WriteOnly) && disk.resize(TerminalFileDropHandler::largeFolderBytes + 1));
        // Closed before the delivery, so the folder is measured with the file in its final state.
        disk.close();

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // Here the handler is made in QML and the alert is tied to it by id, so the test covers
        // the link between the two as well as the alert itself.
        component.setData("import QtQuick\nimport Vorlix.Panes\nimport Vorlix.TerminalViewer\n"
                          "Window { width: 480; height: 320; visible: true\n"
                          "  required property TerminalViewerModel model\n"
                          "  property alias handler: handler; property alias asking: asking\n"
                          "  TerminalFileDropHandler { id: handler; viewerModel: model }\n"
                          "  LargeFolderQuestionAlert { id: asking; handler: handler } }\n",
                          QUrl());
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model.get())}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *handler = root->property("handler").value<TerminalFileDropHandler *>();
        auto *asking = root->property("asking").value<QObject *>();
        QVERIFY(handler && asking);

        // The folder is delivered directly, without a drag. The question comes up some time after
        // the call returns, so it has to be waited for.
        handler->deliverUrls({QUrl::fromLocalFile(folder)});
        QTRY_VERIFY(asking->property("question").value<QObject *>());
        auto *alert = asking->findChild<QObject *>(QStringLiteral("largeFolderAlert"));
        QVERIFY(alert);
        // Having a question and showing it are separate steps, so the alert gets a wait of its own
        // before its texts are read.
        QTRY_VERIFY(alert->property("showing").toBool());
        QCOMPARE(alert->property("title").toString(), QStringLiteral("Copy a large folder?"));
        QVERIFY2(alert->property("message").toString().contains(QLatin1String("100")),
                 qPrintable(alert->property("message").toString()));
        // Finding the sheet under the window's content item shows that the question is drawn
        // inside this window and isn't a window of its own.
        QVERIFY(QmlRenderer::findItem(window->contentItem(), QStringLiteral("windowAlertSheet")));
        QmlRenderer::saveToTestOutput(QmlRenderer::grab(window), QStringLiteral("terminal-drop-large-folder.png"));

        // Buttons count from 0, so 1 is the second one, which declines. A function written in QML
        // takes its untyped arguments as QVariant, hence the double wrapping.
        QMetaObject::invokeMethod(alert, "finish", Q_ARG(QVariant, QVariant(1)));
        // Declining removes the transfer altogether instead of marking it failed, so no chip is
        // left behind.
        QTRY_COMPARE(model->attachments()->attachmentTransfer(), std::nullopt);
        QVERIFY(!alert->property("showing").toBool());
        // Saying no is the user's choice and not an error, so the composer must stay without a
        // message.
        QCOMPARE(model->composer()->composerErrorText(), QString());
    }
};

VORLIX_TEST_MAIN_GUI(AttachmentViewsTest)
#include "AttachmentViewsTest.moc"
