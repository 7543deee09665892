/*
 * Writes a fixed table of skills as SKILL.md files below the user's home folder. For each skill
 * not skipped, run() reads what is there, describes the change as an observation and hands both to
 * TrackedMutation. The read has to come first, since the replaced text is part of the record. A
 * file that cannot be read or decoded is passed over and counted, while a failed write ends the
 * run at once.
 */
#include "SkillsSync.h"

#include "DaemonPaths.h"

#include <Platform/OutsideFileReader.h>
#include <TrackedMutationCore/TrackedMutation.h>

#include <QDir>
#include <QStringDecoder>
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
    // Ids are compared exactly as split, with no trimming: "agent-ask, send-file" skips agent-ask
    // but not send-file.
    const QStringList skipped = qEnvironmentVariable("VORLIX_SKILLS_SYNC_SKIP").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString folder = QDir::homePath() + QStringLiteral("/.claude/skills");
    int written = 0;
    int failed = 0;
    for (const Skill &skill : kSkills) {
        const QString id = QString::fromLatin1(skill.id);
        if (skipped.contains(id))
            continue;
        // The description stands unquoted in the YAML front matter, so a table entry must not
        // contain a colon followed by a space.
        const QByteArray text = "---\nname: " + QByteArray(skill.id) + "\ndescription: " + QByteArray(skill.description)
                                + "\n---\n\n" + QByteArray(skill.description) + "\n";
        const QString path = folder + QLatin1Char('/') + id + QStringLiteral("/SKILL.md");
        // A skill of the user's by the same name is kept in the record, and
        // the uninstall gives it back; one that is no text is left alone.
        const OutsideFileReader::Result read = OutsideFileReader::readNow(path, 1024 * 1024);
        // A missing file is the normal first run and becomes an insert.
        if (!read.ok() && !read.missing()) {
            QTextStream(stderr) << "vorlix: " << path << " cannot be read (" << read.describe() << "); it was left as it is" << Qt::endl;
            ++failed;
            continue;
        }
        const std::optional<QByteArray> old = read.ok() ? std::optional<QByteArray>(read.bytes) : std::nullopt;
        // A new decoder per skill, because the error state stays with it. With no old file nothing
        // is decoded and hasError() is false.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString oldText = old ? decoder.decode(*old) : QString();
        if (decoder.hasError()) {
            QTextStream(stderr) << "vorlix: " << path << " is not UTF-8 text; it was left as it is" << Qt::endl;
            ++failed;
            continue;
        }
        MutationObservation content;
        content.id = QStringLiteral("daemon-skill:") + id + QStringLiteral(":content");
        content.locator = QStringLiteral("$file");
        content.kind = old ? QStringLiteral("replace") : QStringLiteral("insert");
        content.before = {old.has_value(), old ? MutationValue::string(oldText) : MutationValue()};
        content.afterValue = MutationValue::string(QString::fromUtf8(text));
        content.multiplicity = {old ? 1 : 0, 1};
        // Not owned when the file already held exactly this text before the write.
        content.owned = !(old && *old == text);
        try {
            TrackedMutation::ofHome(DaemonPaths::home()).write(path, text, {content});
        } catch (const std::exception &e) {
            QTextStream(stderr) << "vorlix: cannot write the skill " << id << ": " << e.what() << Qt::endl;
            // Skills written in earlier rounds stay in place, and the summary is not printed.
            return 1;
        }
        ++written;
    }
    QTextStream(stdout) << "Synced " << written << " skill(s) into " << folder << Qt::endl;
    // A passed-over file decides the exit status before the environment can.
    if (failed > 0)
        return 1;
    bool ok = false;
    const int status = qEnvironmentVariableIntValue("VORLIX_SKILLS_SYNC_EXIT", &ok);
    return ok ? status : 0;
}

} // namespace SkillsSync
