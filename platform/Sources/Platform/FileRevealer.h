#pragma once

#include <QString>

// Shows a file selected in the user's file manager.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    // False when no file manager took the request.
    virtual bool reveal(const QString &path) = 0;
};
