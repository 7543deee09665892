#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// The time of a card message or answer: the time alone on the same day as
// `now`, else abbreviated month, day and time ("Mar 14, 9:30 AM"). No
// relative form and no year. Pure; any thread.
namespace CardTimeText {

QString text(double milliseconds, const QDateTime &now, const QLocale &locale = QLocale::system(),
             const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace CardTimeText
