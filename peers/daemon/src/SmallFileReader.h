#pragma once

#include <QByteArray>
#include <QString>

// Reads a small file that others write too (the user's privacy switches, the
// recorded activity): only a regular file, opened without waiting so that a
// named pipe in its place cannot hold the daemon, and never more than a limit.
namespace SmallFileReader {

struct Result {
    enum class Kind { Read, Missing, Unreadable };
    Kind kind = Kind::Unreadable;
    QByteArray bytes;  // Read
    QString error;     // Unreadable: why

    bool ok() const { return kind == Kind::Read; }
};

Result read(const QString &path, qint64 limitBytes);

} // namespace SmallFileReader
