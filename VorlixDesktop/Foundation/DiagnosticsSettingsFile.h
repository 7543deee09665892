#pragma once

#include <QString>

#include <optional>

// "diagnostics.json" in the home folder: one JSON object that several
// switches share ("shareCrashReports", "recordActivity", ...). Every change is
// a read-modify-write under one process-wide lock, keeps the keys it does not
// touch and replaces the file atomically.
namespace DiagnosticsSettingsFile {

QString path();

// The key's boolean value; none when the file is missing, unreadable or not a
// JSON object, or the key is absent or not a boolean.
std::optional<bool> boolValue(const QString &key);

// The key read as a switch: a boolean, or a number (0 reads false, any other
// number true); none otherwise, as for boolValue.
std::optional<bool> switchValue(const QString &key);

// Stores one boolean. False (with `error` set) when nothing was written.
bool setBool(const QString &key, bool value, QString *error = nullptr);

} // namespace DiagnosticsSettingsFile
