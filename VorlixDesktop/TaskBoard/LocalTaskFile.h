#pragma once

#include <RelayClientCore/RelayTaskItem.h>

#include <QByteArray>
#include <QList>
#include <QString>

// The task list local tools keep on this computer, shown read-only on the
// board while no account is signed in: ".vorlix/task-board/local.json" in the
// user's home directory, whatever the app's home folder. An object with an
// integer "version" and a "tasks" array of task objects; anything else, or
// an unreadable file, is an empty list. The app never writes it.
namespace LocalTaskFile {

QString path();

// The tasks of the file's bytes, work items without a parent left out.
QList<RelayTaskItem> decode(const QByteArray &bytes);

// The file read now (blocking: call it off the GUI thread).
QList<RelayTaskItem> read(const QString &filePath = path());

} // namespace LocalTaskFile
