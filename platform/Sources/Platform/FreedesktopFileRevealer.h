#pragma once

#include "FileRevealer.h"

// Asks the session's file manager (org.freedesktop.FileManager1.ShowItems on
// the session bus) to show the file selected.
class FreedesktopFileRevealer final : public FileRevealer {
public:
    static FreedesktopFileRevealer &shared();
    bool reveal(const QString &path) override;
};
