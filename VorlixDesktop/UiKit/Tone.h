#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The colour family of what a view shows about a state — a pill, a bar, a
// banner, a badge, a status dot, a row's symbol. Rules name the tone; the
// theme alone gives its colour (`VovevTheme.tone(tone)`), in light and dark.
namespace Tone {
Q_NAMESPACE
QML_ELEMENT

enum Value {
    Muted,         // nothing to say: the muted text colour
    Accent,        // the user's accent colour
    Ok,
    Warn,
    Error,
    Info,
    Running,       // the daemon's running green
    Reconnecting,  // the daemon's reconnecting amber
    Orange,        // the platform's orange, as words wear it
};
Q_ENUM_NS(Value)

} // namespace Tone
