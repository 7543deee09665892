#pragma once

#include <QQmlEngine>

#include <functional>

// What a test program gives each QML engine of its Qt Quick Tests: the app's
// stores and the program's fixture objects. A program registers its
// installers at static initialisation; every engine gets all of them.
namespace QuickTestFixtures {

using Install = std::function<void(QQmlEngine &engine)>;

bool add(Install install);
void installAll(QQmlEngine &engine);

} // namespace QuickTestFixtures
