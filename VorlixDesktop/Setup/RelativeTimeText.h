#pragma once

#include <QDateTime>
#include <QString>

// How long ago a moment was, in the user's language ("3 minutes ago"); a
// moment in the future reads as now.
namespace RelativeTimeText {

QString ago(const QDateTime &moment, const QDateTime &now);

} // namespace RelativeTimeText
