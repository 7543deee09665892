// The shell's Qt Quick Tests run against the app's stores: every engine gets
// the stores and a PanelFixture as the singleton VorlixTest.Fixture.

#include "PanelFixture.h"

#include "support/QuickTestFixtures.h"

#include <QQmlEngine>

namespace {

const bool installed = QuickTestFixtures::add([](QQmlEngine &engine) {
    auto *fixture = new PanelFixture;
    fixture->setParent(&engine);
    fixture->app().provideTo(engine);
    static const int type = qmlRegisterSingletonType<PanelFixture>(
        "VorlixTest", 1, 0, "Fixture", [](QQmlEngine *owner, QJSEngine *) {
            auto *found = owner->findChild<PanelFixture *>(QString(), Qt::FindDirectChildrenOnly);
            QJSEngine::setObjectOwnership(found, QJSEngine::CppOwnership);
            return found;
        });
    Q_UNUSED(type);
});

} // namespace
