#include "SkillsSync.h"

#include <Platform/AtomicFileWriter.h>

#include <QDir>
#include <QStringList>
#include <QTextStream>

namespace {

struct Skill {
    const char *id;
    const char *description;
};

// The daemon's skills, one folder each.
constexpr Skill kSkills[] = {
    {"vorlix-ports", "Manage the port allowlist of Vorlix's Local Servers."},
    {"agent-ask", "Ask the user a structured question through the phone."},
    {"lantern-await", "Wait for the user's answer or approval with an awaiting marker."},
    {"send-file", "Send a small file to the Vorlix phone app."},
    {"task-board", "Read and drive the manager's task board from a crew pane."},
    {"zadi-roride", "Signal needs-you or done from a crew pane."},
    {"crew-extend", "Grow the crew by adding worker panes."},
    {"vorlix-self-update", "Update the Vorlix app and daemon to the latest stable release."},
};

} // namespace

namespace SkillsSync {

int run()
{
    const QStringList skipped = qEnvironmentVariable("VORLIX_SKILLS_SYNC_SKIP").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString folder = QDir::homePath() + QStringLiteral("/.claude/skills");
    int written = 0;
    for (const Skill &skill : kSkills) {
        const QString id = QString::fromLatin1(skill.id);
        if (skipped.contains(id))
            continue;
        const QByteArray text = "---\nname: " + QByteArray(skill.id) + "\ndescription: " + QByteArray(skill.description)
                                + "\n---\n\n" + QByteArray(skill.description) + "\n";
        if (!AtomicFileWriter::write(folder + QLatin1Char('/') + id + QStringLiteral("/SKILL.md"), text, 0644, 0755)) {
            QTextStream(stderr) << "vorlix: cannot write the skill " << id << Qt::endl;
            return 1;
        }
        ++written;
    }
    QTextStream(stdout) << "Synced " << written << " skill(s) into " << folder << Qt::endl;
    bool ok = false;
    const int status = qEnvironmentVariableIntValue("VORLIX_SKILLS_SYNC_EXIT", &ok);
    return ok ? status : 0;
}

} // namespace SkillsSync
