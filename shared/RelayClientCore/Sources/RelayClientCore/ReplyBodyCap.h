#pragma once

#include <QString>
#include <QtGlobal>

class QNetworkReply;

// The most the app reads of one network body, by kind. A body past its cap
// is not read: its transfer is aborted as soon as its announced length or
// what has arrived passes the cap, and the request fails with a clear error
// (tooLargeText), so a hostile or broken server can neither bloat the app
// nor make it parse megabytes on the GUI thread.
namespace ReplyBodyCap {

// A JSON reply (every relay endpoint, the release catalogue, sign-in).
inline constexpr qint64 jsonReply = 16 * 1024 * 1024;
// One line of an event stream (the Inbox's changes, a pane's history frame),
// or one message of the terminal's WebSocket.
inline constexpr qint64 eventStreamLine = 16 * 1024 * 1024;
// A file the user downloads (an Inbox attachment, a task's screenshot).
inline constexpr qint64 download = 64 * 1024 * 1024;

// Watches `reply` and aborts it once its body passes `maxBytes`.
void watch(QNetworkReply *reply, qint64 maxBytes);
// The reply was aborted by its cap.
bool passed(const QNetworkReply *reply);
// "the reply is larger than 16 MB", for the error.
QString tooLargeText(qint64 maxBytes);

} // namespace ReplyBodyCap
