#pragma once

#include <QByteArray>

// A bare xterm.js page, the floor of the app's terminal page: the npm
// package's script and style read from the page's own copy of the package
// (XTERM_DIR, defined by the program's target), a full-size element "t" for
// the terminal and `script` run after xterm.js has loaded.
inline QByteArray bareXtermPage(const QByteArray &script)
{
    return QByteArrayLiteral(R"(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<link rel="stylesheet" href="file://)" XTERM_DIR R"(/xterm/css/xterm.css">
<style>html, body { margin: 0; height: 100%; background: #14161a; } #t { height: 100%; }</style>
</head><body><div id="t"></div>
<script src="file://)" XTERM_DIR R"(/xterm/lib/xterm.js"></script>
<script>)") + script + QByteArrayLiteral("</script></body></html>");
}
