#pragma once

#include <QStringList>

// `vorlix clean`: measures what the home folder holds, by category, and frees
// space. Layout it reads (all under the home folder):
//   worktrees/<name>/          agent worktrees; <name>/.vorlix-worktree.json
//                              {"state": "closed"|"done"|"live", "merged": bool, "pushed": bool}
//   logs/  builds/  backups/  artifacts/  app-backups/  daemon-backups/  releases/
//   daemon/  crew/  keys/      precious state: never removed
// A worktree whose branch is merged and pushed is a cache-clear candidate; an
// entry directly in builds/, backups/, artifacts/ or app-backups/ last changed
// 14 days ago or earlier is a deep-clean candidate (a folder counts as
// changed when anything inside it changed). Sizes are the space on disk, as
// `du` counts it (allocated blocks), which is what a clean-up gives back.
//   clean --json --progress   one JSON object per line: "scanning" and
//                             "category" events, then "done" with the breakdown
//   clean                     removes the worktree candidates
//   clean --deep --yes        removes those and the deep candidates
// Each removal prints "[clean] removed <what> <name>", and a clean-up ends with
// "[clean] freed <size> (<n> items)". Test hooks, from the environment:
//   VORLIX_CLEAN_GATE=<file>  after each measured category and each removal,
//                             wait (at most 120 s) until the file exists
//   VORLIX_CLEAN_STEP_MS=<n>  pause before each removal
//   VORLIX_CLEAN_FAIL=<text>  fail at once: the text and a second line on
//                             standard error, exit status 3
namespace StorageClean {

// `arguments` after "clean"; returns the exit status.
int run(const QStringList &arguments);

} // namespace StorageClean
