#pragma once

#include <RelayClientCore/RelayTaskItem.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

// The task list local tools keep on this computer, shown read-only on the
// board while no account is signed in: ".vorlix/task-board/local.json" in the
// user's home directory, whatever the app's home folder. An object with an
// integer "version" and a "tasks" array of task objects; anything else, or
// an unreadable file, is an empty list. The app never writes it. Only a
// regular file of at most 4 MiB is read: a named pipe, a huge file or a
// file system that does not answer give the empty list, never a wait.
namespace LocalTaskFile {

QString path();

// The tasks of the file's bytes, work items without a parent left out.
QList<RelayTaskItem> decode(const QByteArray &bytes);

inline constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

// The file read now (blocking: call it off the GUI thread).
QList<RelayTaskItem> read(const QString &filePath = path());
// The file read on the outside-file reader's own pool and decoded off the
// calling thread; resumes on the calling thread.
QCoro::Task<QList<RelayTaskItem>> readAsync(QString filePath = path());

} // namespace LocalTaskFile
