#pragma once

#include <QString>

// Opens a local file (or folder) with the application the desktop assigns
// to its type.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    // False when no application could be started for it.
    virtual bool open(const QString &path) = 0;
};
