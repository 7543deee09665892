// The app's QML in Qt Quick Tests reads the app's stores, built as the app
// builds them.

#include "support/QuickTestFixtures.h"

#include <App/AppContext.h>

#include <QQmlEngine>

namespace {

const bool installed = QuickTestFixtures::add([](QQmlEngine &engine) {
    auto *context = new AppContext(AppContext::Options{StatusPoller::Startup::Manual});
    context->setParent(&engine);
    context->provideTo(engine);
});

} // namespace
