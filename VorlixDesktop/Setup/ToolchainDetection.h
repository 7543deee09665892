#pragma once

#include <EnvProvisionerCore/DetectedComponents.h>

#include <QString>
#include <QStringList>

// Which parts of the terminal toolchain this computer already has. A
// component counts as installed as soon as one test finds it: one of its
// fixed paths is an executable file, then the probe's candidate folders, then
// `which` (2 s). "homebrew" stands for a package manager the installer can
// use (apt, dnf, pacman, zypper, apk, or Homebrew on Linux). Blocking: it may
// start processes.
namespace ToolchainDetection {

struct Component {
    QStringList fixedPaths;
    QStringList probeNames;
};

// The five components' tests for a home directory, in the order homebrew,
// tmux, starship, fish, ghostty.
QList<Component> components(const QString &home);
bool found(const Component &component, const QString &home);
DetectedComponents detect(const QString &home);

} // namespace ToolchainDetection
