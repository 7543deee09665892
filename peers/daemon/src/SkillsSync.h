#pragma once

// `vorlix skills sync`: writes the skills the daemon provides into the
// user's Claude Code skills folder ($HOME/.claude/skills/<id>/SKILL.md),
// each recorded in the install manifest ("daemon-skill:<id>:content") with
// the text it replaced, and every folder it made, so that the uninstall takes
// them away and gives a skill of the user's by the same name back.
// For tests: VORLIX_SKILLS_SYNC_SKIP names skills (comma separated) it leaves
// out, VORLIX_SKILLS_SYNC_EXIT is the exit status it ends with after writing.
namespace SkillsSync {

int run();

} // namespace SkillsSync
