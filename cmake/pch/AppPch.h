// The core headers plus the Qt Quick ones the app's areas read.
#pragma once

#include "CorePch.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>
