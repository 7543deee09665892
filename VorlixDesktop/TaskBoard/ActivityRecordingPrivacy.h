#pragma once

#include <QString>

// The user's activity recording switch, "recordActivity" in the diagnostics
// settings file, which the daemon reads. Recording is on unless the file says
// false.
namespace ActivityRecordingPrivacy {

inline constexpr char key[] = "recordActivity";

// Read from the file on every call: false only for false or the number 0.
bool isEnabled();

// False (with `error` set) when the switch could not be stored.
bool setEnabled(bool enabled, QString *error = nullptr);

} // namespace ActivityRecordingPrivacy
