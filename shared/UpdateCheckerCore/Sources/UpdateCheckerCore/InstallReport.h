#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The lines the daemon's tool writes for the app during `vorlix update`
// when the app asks for them (VORLIX_UPDATE_REPORT=1), beside its own
// words: "vorlix-update", an event, a code and the code's values, separated
// by tabs. The app words each in the user's language; the tool's English
// lines stay for a person reading a terminal.
//   step <code> <percent> [file]      checking, downloading, verified, installed
//   done installed <build>            a restart finishes it
//   up-to-date current <running> <offered>
//   failure <code> [values...]        the update stopped; nothing or all was changed
// Files are named by code: app, daemon, tool-library.
namespace InstallReport {

enum class Event { Step, Done, UpToDate, Failure };

struct Line {
    Event event = Event::Step;
    QString code;
    QStringList values;
    // Steps carry how far the update is, 0…1.
    std::optional<double> fraction;
    bool operator==(const Line &) const = default;
};

inline constexpr const char *environmentVariable = "VORLIX_UPDATE_REPORT";

// The line to write (newline included); tabs and line breaks in values
// become spaces.
QByteArray write(Event event, const QString &code, const QStringList &values = {});
// The report a line holds; none for any other line, or a malformed one.
std::optional<Line> read(const QString &line);

} // namespace InstallReport
