#pragma once

#include <QString>

// The user's crash-report sharing switch, "shareCrashReports" in the
// diagnostics settings file. Sharing is on unless the file says false.
namespace CrashReportingPrivacy {

inline constexpr char key[] = "shareCrashReports";

// Read from the file on every call.
bool isEnabled();

// False (with `error` set) when the switch could not be stored.
bool setEnabled(bool enabled, QString *error = nullptr);

} // namespace CrashReportingPrivacy
