// The kit's Qt Quick Tests: the failure rows' resolver, its remedies going
// nowhere (the kit alone opens no pages).

#include "support/QuickTestFixtures.h"

#include <Foundation/QmlStores.h>
#include <UiKit/ActionableFailureResolver.h>

namespace {

const bool installed = QuickTestFixtures::add([](QQmlEngine &engine) {
    auto *resolver = new ActionableFailureResolver(nullptr, &engine);
    QmlStores::provide(engine, *resolver);
});

} // namespace
