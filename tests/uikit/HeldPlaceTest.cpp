#include "support/QmlRenderer.h"
#include "support/RealTimePointer.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

// A list that moves under a pointer standing still, for reasons of its own:
// a row comes in above, one above goes, the list is filled afresh, the
// scroller moves. A press made before the row came under the pointer, or
// within the double-click interval after it, is not taken; a press after the
// pointer moved onto the row, or after the interval, is; and the app getting
// round to a press long after it was made changes neither. The pointer's
// events are stamped as a window system stamps them, in a clock of its own.
class HeldPlaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aRowThatCameUnderAStillPointerTakesNoPressMeantForTheOneBefore_data();
    void aRowThatCameUnderAStillPointerTakesNoPressMeantForTheOneBefore();
};

namespace {

constexpr QPoint aim(150, 90);

const QByteArray listQml = R"(
import QtQuick
import Vorlix.UiKit
ListView {
    id: list
    property string taken
    width: 300
    height: 200
    boundsBehavior: Flickable.StopAtBounds
    model: ListModel { id: names }
    function fill(prefix) {
        names.clear()
        for (let i = 0; i < 6; ++i)
            names.append({ name: prefix + i })
    }
    Component.onCompleted: fill("r")
    function change(kind) {
        if (kind === "a row inserted above")
            names.insert(0, { name: "n" })
        else if (kind === "a row above removed")
            names.remove(0)
        else if (kind === "the list filled afresh")
            fill("s")
        else
            contentY = 0
    }
    delegate: Item {
        id: row
        required property string name
        objectName: "row-" + name
        width: ListView.view.width
        height: 60
        HeldPlace { id: place; item: row }
        GlassButton {
            anchors.fill: parent
            text: row.name
            onPressed: place.pressStarted()
            onClicked: if (place.takePress()) list.taken += row.name
        }
    }
}
)";

// Whether the row named `name` stands under the pointer's aim.
bool underAim(QQuickItem *list, const QString &name)
{
    const QQuickItem *row = QmlRenderer::findItem(list, QStringLiteral("row-") + name);
    return row && row->mapRectToScene(QRectF(0, 0, row->width(), row->height())).contains(aim);
}

void sleepFor(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

void HeldPlaceTest::aRowThatCameUnderAStillPointerTakesNoPressMeantForTheOneBefore_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // When the user pressed, in ms after the list changed (less than 0:
    // before), whether the pointer moved onto the row first, and how long
    // after the press the app got round to it.
    QTest::addColumn<int>("pressedAfter");
    QTest::addColumn<bool>("movedOnto");
    QTest::addColumn<int>("late");
    QTest::addColumn<bool>("taken");

    struct Change {
        const char *name;
        const char *before;
        const char *after;
    };
    const Change changes[] = {
        {"a row inserted above", "r1", "r0"},
        {"a row above removed", "r1", "r2"},
        {"the list filled afresh", "r1", "s1"},
        {"the scroller pulled back", "r2", "r1"},
    };
    const auto add = [](const Change &change, const char *press, int pressedAfter, bool movedOnto, int late, bool taken) {
        QTest::addRow("%s; %s", change.name, press)
            << QString::fromLatin1(change.name) << QString::fromLatin1(change.before) << QString::fromLatin1(change.after)
            << pressedAfter << movedOnto << late << taken;
    };
    for (const Change &change : changes) {
        add(change, "the pointer still, pressed 0.2 s later", 200, false, 0, false);
        add(change, "the app held 0.7 s, the press made before the change", -50, false, 700, false);
    }
    add(changes[0], "the pointer moved onto it, pressed 0.2 s later", 200, true, 0, true);
    add(changes[0], "the pointer still, pressed 1.5 s later", 1500, false, 0, true);
    add(changes[0], "the app held 0.7 s, the press made 0.5 s after the change", 500, false, 700, true);
}

void HeldPlaceTest::aRowThatCameUnderAStillPointerTakesNoPressMeantForTheOneBefore()
{
    QFETCH(QString, change);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, pressedAfter);
    QFETCH(bool, movedOnto);
    QFETCH(int, late);
    QFETCH(bool, taken);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(listQml, QUrl(QStringLiteral("qrc:/list.qml")));
    std::unique_ptr<QQuickItem> list(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY2(list, qPrintable(component.errorString()));
    QQuickWindow window;
    window.resize(300, 200);
    list->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (change == QLatin1String("the scroller pulled back"))
        list->setProperty("contentY", 60);
    QVERIFY(TestWait::until([&] { return underAim(list.get(), before); }));

    // The rows hold still; the user moves onto one and is about to press.
    TestWait::run(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    RealTimePointer::moveOnto(&window, aim);
    TestWait::run(100);

    const auto changeTheList = [&] {
        QMetaObject::invokeMethod(list.get(), "change", Q_ARG(QVariant, change));
        // As the user sees it: drawn in its new place.
        return TestWait::until([&] { return underAim(list.get(), after); });
    };
    int madeAt = 0;
    if (pressedAfter < 0) {
        // The user presses; the GUI thread, busy, changes the list before it
        // gets to the press.
        madeAt = RealTimePointer::now();
        sleepFor(-pressedAfter);
        QVERIFY(changeTheList());
        sleepFor(late + pressedAfter);
    } else {
        QVERIFY(changeTheList());
        if (movedOnto) {
            TestWait::run(pressedAfter / 2);
            RealTimePointer::moveOnto(&window, aim);
        }
        TestWait::run(movedOnto ? pressedAfter / 2 : pressedAfter);
        madeAt = RealTimePointer::now();
        sleepFor(late);
    }
    RealTimePointer::click(&window, aim, madeAt);
    QCOMPARE(list->property("taken").toString(), taken ? after : QString());
}

VORLIX_TEST_MAIN_GUI(HeldPlaceTest)
#include "HeldPlaceTest.moc"
