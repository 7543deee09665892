#pragma once

#include <RelayClientCore/RelayTaskItem.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The task list local tools keep on this computer, shown read-only on the
// board while no account is signed in: ".vorlix/task-board/local.json" in the
// user's home directory, whatever the app's home folder. An object with an
// integer "version" and a "tasks" array of task objects. No file is an empty
// list; a file that is there but cannot be read or is not such an object (a
// tool caught halfway through saving it, say) is unreadable, never an empty
// list, so the board can say so and keep what it last read. The app never
// writes it. Only a regular file of at most 4 MiB is read: a named pipe, a
// huge file or a file system that does not answer are unreadable at once,
// never a wait.
namespace LocalTaskFile {

QString path();

// The tasks of the file's bytes, work items without a parent left out; none
// when the bytes are not the file's object.
std::optional<QList<RelayTaskItem>> decode(const QByteArray &bytes);

inline constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

// What a read of the file came to.
struct Reading {
    QList<RelayTaskItem> tasks;
    // The file is there and could not be read or decoded (`tasks` is empty).
    bool unreadable = false;
};

// The file read now (blocking: call it off the GUI thread).
Reading read(const QString &filePath = path());
// The file read on the outside-file reader's own pool and decoded off the
// calling thread; resumes on the calling thread.
QCoro::Task<Reading> readAsync(QString filePath = path());

} // namespace LocalTaskFile
