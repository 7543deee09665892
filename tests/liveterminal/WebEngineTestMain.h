#pragma once

// Entry point of test classes that show a web view in a GUI application.

#include "support/AppTestMain.h"

#define VORLIX_TEST_MAIN_WEBENGINE(TestObject) VORLIX_TEST_MAIN_WEBENGINE_IMPL(QGuiApplication, TestObject)
