/*
 * Finds out which toolchain components are present by testing fixed paths and program names.
 * detect() takes the list from components(), runs found() on each entry and stores the answers in
 * named fields.
 */
#include "ToolchainDetection.h"

#include <MacReadinessCore/SafePathProbe.h>

#include <QFileInfo>

namespace ToolchainDetection {

// detect() reads this list by index, so adding or moving an entry here needs the matching change
// there.
QList<Component> components(const QString &home)
{
    return {
        {{QStringLiteral("/usr/bin/apt-get"), QStringLiteral("/usr/bin/dnf"), QStringLiteral("/usr/bin/pacman"),
          QStringLiteral("/usr/bin/zypper"), QStringLiteral("/sbin/apk"),
          QStringLiteral("/home/linuxbrew/.linuxbrew/bin/brew")},
         {QStringLiteral("brew")}},
        {{QStringLiteral("/usr/bin/tmux"), QStringLiteral("/usr/local/bin/tmux"),
          QStringLiteral("/home/linuxbrew/.linuxbrew/bin/tmux")},
         {QStringLiteral("tmux")}},
        {{QStringLiteral("/usr/local/bin/starship"), home + QStringLiteral("/.local/bin/starship"),
          QStringLiteral("/usr/bin/starship")},
         {QStringLiteral("starship")}},
        {{QStringLiteral("/usr/bin/fish"), QStringLiteral("/usr/local/bin/fish")}, {QStringLiteral("fish")}},
        {{QStringLiteral("/usr/bin/ghostty"), QStringLiteral("/usr/local/bin/ghostty"),
          home + QStringLiteral("/.local/bin/ghostty"), QStringLiteral("/snap/bin/ghostty")},
         {QStringLiteral("ghostty")}},
    };
}

bool found(const Component &component, const QString &home)
{
    for (const QString &path : component.fixedPaths) {
        // Directories usually carry the execute bit too, so isFile() keeps a folder of that name
        // from counting. QFileInfo follows symlinks, so a link to a program does count.
        const QFileInfo info(path);
        if (info.isFile() && SafePathProbe::isExecutable(path))
            return true;
    }
    for (const QString &name : component.probeNames) {
        if (SafePathProbe::existsInCandidateDirs(name, home))
            return true;
    }
    // Comes last because each name may take up to 2 seconds. A missing component always gets this
    // far: with five components of one name each, a computer that has none can spend 10 seconds
    // here.
    for (const QString &name : component.probeNames) {
        if (SafePathProbe::onPathViaWhich(name, home, 2.0))
            return true;
    }
    return false;
}

DetectedComponents detect(const QString &home)
{
    const QList<Component> all = components(home);
    const auto state = [&](int i) { return found(all.at(i), home) ? ComponentState::installed : ComponentState::willInstall; };
    DetectedComponents detected;
    detected.homebrew = state(0);
    detected.tmux = state(1);
    detected.starship = state(2);
    detected.fish = state(3);
    detected.ghostty = state(4);
    return detected;
}

} // namespace ToolchainDetection
