#pragma once

// Where the running app lives: on a removable or mounted volume, in the
// user's Downloads folder (or below), or anywhere else (installed).
enum class LaunchLocation { onDMG, inDownloads, installed };
