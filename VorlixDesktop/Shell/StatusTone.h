#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The colour family of the status dot and band: a view maps each to its theme.
namespace StatusTone {
Q_NAMESPACE
QML_ELEMENT

enum class Tone { Reconnecting, Running, Amber, Error };
Q_ENUM_NS(Tone)

} // namespace StatusTone
