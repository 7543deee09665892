// The kit's Qt Quick Tests: the failure rows' resolver, with every failure
// unrecognised (the kit alone knows no relay error rules).

#include "support/QuickTestFixtures.h"

#include <Foundation/QmlStores.h>
#include <UiKit/ActionableFailureResolver.h>

namespace {

const bool installed = QuickTestFixtures::add([](QQmlEngine &engine) {
    auto *resolver = new ActionableFailureResolver({}, {}, &engine);
    QmlStores::provide(engine, *resolver);
});

} // namespace
