#pragma once

#include "SkillInstallSource.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// One entry of the managed-skill catalogue: its folder name under
// ".claude/skills", its title and one-sentence summary for the skills page,
// the version of its text, example phrases that invoke it, who installs it,
// the "SKILL.md" text the app writes for an app-installed skill, and whether
// the skills page shows it as a card.
struct ManagedSkill {
    QString id;
    QString displayName;
    int64_t version = 1;
    QString summary;
    QStringList triggers;
    SkillInstallSource installedBy = SkillInstallSource::Daemon;
    QString content;
    bool userFacing = true;

    bool operator==(const ManagedSkill &) const = default;
};
