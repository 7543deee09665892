// The floor of the start-up benchmark: the least a Qt Quick app does to show
// a window of the main window's size. Writes "first frame" to standard error
// when its first frame is on screen, then stays until it is ended.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <unistd.h>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [](QObject *object) {
        if (auto *window = qobject_cast<QQuickWindow *>(object)) {
            QObject::connect(
                window, &QQuickWindow::frameSwapped, window,
                [] {
                    static constexpr char line[] = "first frame\n";
                    ssize_t ignored = ::write(STDERR_FILENO, line, sizeof line - 1);
                    (void)ignored;
                },
                Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
        }
    });
    engine.loadData(R"(
import QtQuick
Window {
    width: 1040; height: 660; visible: true; color: "black"
    title: "Bare window"
    Text { anchors.centerIn: parent; text: "Bare window"; color: "white"; font.pixelSize: 24 }
}
)");
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
