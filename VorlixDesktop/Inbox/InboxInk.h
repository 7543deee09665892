#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The theme colour a part of an Inbox card or row is drawn in; views map
// each to its `VovevTheme` token (readable on the card where the Part says so).
namespace InboxInk {
Q_NAMESPACE
QML_ELEMENT

enum class Kind { TextPrimary, TextMuted, StatusWarn, StatusOk, StatusErr, StatusInfo, Accent };
Q_ENUM_NS(Kind)

} // namespace InboxInk
