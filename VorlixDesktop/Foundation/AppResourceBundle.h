#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The folder of the app's resources on disk ("VorlixDesktop_VorlixDesktop.bundle"),
// looked for beside the executable, in the installed data folder and up to
// seven folders above the executable. A candidate counts only when it holds
// "StatusBarCloud.png". Callers use the built-in resources when there is none.
namespace AppResourceBundle {

inline constexpr char bundleName[] = "VorlixDesktop_VorlixDesktop.bundle";

// Found once per process.
std::optional<QString> resolved();

// The candidates for an executable folder, in probing order.
QStringList candidates(const QString &executableFolder);
// The first candidate that qualifies.
std::optional<QString> firstQualifying(const QStringList &candidates);

} // namespace AppResourceBundle
