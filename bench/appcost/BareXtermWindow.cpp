// The floor of the live pane's cost: xterm.js alone in a bare Qt WebEngine
// window of the main window's size, drawing what the live pane's program
// prints (a line ten times a second) with the page's colours and scrollback.
// Writes "first frame" to standard error once xterm.js has drawn its first
// line, then stays until it is ended.

#include "support/BareXtermPage.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

namespace {

// The page: the same bytes a tty makes of the pane's `echo`.
QByteArray page()
{
    return bareXtermPage(R"(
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
)");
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
