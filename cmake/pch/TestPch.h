// The app headers plus Qt Test, for every test program.
#pragma once

#include "AppPch.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Every test's waits, Qt Test's QTRY_* macros included, run the event loop.
#include "../../tests/support/TestWait.h"
