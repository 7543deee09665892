#pragma once

// Registers a Qt Quick Test (every tst_*.qml in a folder) in a test program.

#include "support/QuickTestSetup.h"
#include "support/TestRegistry.h"

#include <QtQuickTest>

#define VORLIX_QUICK_TEST(Name, SourceDir)                                                           \
    [[maybe_unused]] static const bool vorlixQuickTestRegistered_##Name = TestRegistry::add(#Name, [](int argc, char **argv) { \
        QTest::setMainSourcePath(__FILE__);                                                          \
        QuickTestSetup setup;                                                                        \
        return quick_test_main_with_setup(argc, argv, #Name, SourceDir, &setup);                     \
    })
