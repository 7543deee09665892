// The floor of the live pane's cost: xterm.js alone in a bare Qt WebEngine
// window of the main window's size, drawing what the live pane's program
// prints (a line ten times a second) with the page's colours and scrollback.
// Writes "first frame" to standard error once xterm.js has drawn its first
// line, then stays until it is ended.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

namespace {

// The page: the npm package's script and style read from the build's copy
// of the package; the same bytes a tty makes of the pane's `echo`.
QByteArray page()
{
    return QByteArrayLiteral(R"(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<link rel="stylesheet" href="file://)" XTERM_DIR R"(/xterm/css/xterm.css">
<style>html, body { margin: 0; height: 100%; background: #14161a; } #t { height: 100%; }</style>
</head><body><div id="t"></div>
<script src="file://)" XTERM_DIR R"(/xterm/lib/xterm.js"></script>
<script>
const term = new Terminal({ cols: 120, rows: 32, scrollback: 1000, cursorBlink: false, allowTransparency: true,
  theme: { background: '#00000000', foreground: '#E6E8EC' } });
term.open(document.getElementById('t'));
let i = 0;
setInterval(function () {
  i += 1;
  term.write('line ' + i + ': the quick brown fox jumps over the lazy dog\r\n', function () {
    if (i === 1)
      console.log('xterm drew');
  });
}, 100);
</script></body></html>)");
}

} // namespace

int main(int argc, char **argv)
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("page"), QString::fromUtf8(page())}});
    engine.loadData(R"(
import QtQuick
import QtWebEngine
Window {
    required property string page
    width: 1040; height: 660; visible: true; color: "black"
    title: "Bare xterm.js"
    WebEngineView {
        anchors.fill: parent
        settings.localContentCanAccessFileUrls: true
        Component.onCompleted: loadHtml(page, "file:///bare-xterm.html")
        onJavaScriptConsoleMessage: function (level, message) {
            if (message === "xterm drew")
                console.warn("first frame")
        }
    }
}
)");
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
