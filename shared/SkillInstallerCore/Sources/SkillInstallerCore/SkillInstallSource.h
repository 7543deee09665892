#pragma once

// Who writes a managed skill's files: the app itself (recorded in the install
// manifest), or the daemon's tool when it syncs skills.
enum class SkillInstallSource { App, Daemon };
