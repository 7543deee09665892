/*
 * Keeps the registered installers in order and runs them on an engine.
 */
#include "QuickTestFixtures.h"

#include <vector>

namespace QuickTestFixtures {

namespace {
std::vector<Install> &installers()
{
    // Built on first use, so add() works from static initialisers elsewhere.
    static std::vector<Install> list;
    return list;
}
} // namespace

bool add(Install install)
{
    installers().push_back(std::move(install));
    return true;
}

void installAll(QQmlEngine &engine)
{
    for (const Install &install : installers())
        install(engine);
}

} // namespace QuickTestFixtures
