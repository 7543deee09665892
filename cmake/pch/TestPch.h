// The app headers plus Qt Test, for every test program.
#pragma once

#include "AppPch.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
