#pragma once

#include <Platform/FileOpener.h>

// Opens a local file with the desktop's default application for its type
// (xdg-open underneath).
class DesktopFileOpener final : public FileOpener {
public:
    static DesktopFileOpener &shared();
    bool open(const QString &path) override;
};
