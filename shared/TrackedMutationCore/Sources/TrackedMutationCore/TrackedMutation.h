#pragma once

#include "FileSnapshot.h"
#include "InstallManifest.h"
#include "MutationObservation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/types.h>

// The only way the system edits a file outside its home folder: the new
// content is written atomically to the target, then the edit is recorded in
// "install-manifest.json" of the home folder under the lock file
// "install-manifest.lock" (taken by exclusive creation, stale after 30 s,
// waited for at most 2 s). When the record cannot be made the target is put
// back as it was. Every operation reads the manifest from disk and writes it
// back; instances share nothing but the files. Synchronous, on the caller's
// thread; failures are thrown (TrackedMutationError, MutationFileError).
//
// Files are written through HomeFileWriter: through a link at the target, an
// existing file keeping its mode and owner. A copy is never readable by more
// than its source, and the manifest keeps a copy's hash, never its text. The
// home folder is kept 0700 and the manifest written 0600. A folder a write
// makes for its target is recorded too ("made-folder", locator "$dir"), so
// that the way back can take it away again once it is empty.
//
// Every way back reads the records: putBack() undoes the recorded edits of
// one file and forgets them, forget() drops records whose change is gone.
//
// In a test host (VORLIX_TEST_HOST) a recorder must be given a throwaway base
// that is not the account's real home, and only edits files inside it (or
// inside the test's $XDG_CONFIG_HOME, when that is not in the real home).
class TrackedMutation {
public:
    // The home folder is `base` + "/.vorlix" when a base is given (the
    // environment is not read), else $VORLIX_HOME, else ~/.vorlix. `build`
    // defaults to "<version> (<revision>)" of this build.
    explicit TrackedMutation(const std::optional<QString> &base = std::nullopt,
                             const std::optional<QString> &build = std::nullopt);
    // The recorder of the home folder `vorlixHome` itself, for a program that
    // has its home from elsewhere (the daemon's tool). In a test host the
    // folder holding it stands for the throwaway base.
    static TrackedMutation ofHome(const QString &vorlixHome);

    const QString &vorlixHome() const { return m_vorlixHome; }
    const QString &manifestPath() const { return m_manifestPath; }
    const QString &lockPath() const { return m_lockPath; }
    const QString &build() const { return m_build; }

    // Replaces the target's content and records the observations (at least one).
    void write(const QString &target, const QByteArray &data, const QList<MutationObservation> &observations);
    void writeText(const QString &target, const QString &text, const QList<MutationObservation> &observations);
    // Copies the source's bytes onto the target and records that one edit.
    void copy(const QString &id, const QString &source, const QString &target, const QString &locator);
    // Records an edit the caller made or found, without writing the target.
    void observe(const QString &target, const QList<MutationObservation> &observations);

    // The edits recorded now (none without a manifest); throws when the
    // manifest cannot be read.
    QList<MutationRecord> records() const;
    // Takes the records of `target` with one of `ids` (every record of the
    // target when none are named) out of the manifest; a manifest left
    // without records goes.
    void forget(const QString &target, const QStringList &ids = {});
    // Undoes the recorded edits of `target` and forgets them; false when
    // none are recorded. A file still exactly as the last recorded write left
    // it ("$file" record) goes back whole: removed when the edit made it,
    // else given the bytes of `backup` (the file as it was before the first
    // edit, itself recorded and unchanged since). A file changed since keeps
    // the user's changes: each recorded value still as written gets its
    // earlier value back (FileValueEdit, a TOML key its own earlier lines
    // from the backup). The backup and its record go only once the file
    // holds its bytes again. Folders the edits made for the file go too, once
    // empty. Throws MutationFileError when a file cannot be written.
    bool putBack(const QString &target, const std::optional<QString> &backup = std::nullopt);

    // A file's bytes as a "$file" record holds them: the UTF-8 text, or its
    // Base64 when the bytes are not UTF-8.
    static MutationValue fileValue(const QByteArray &bytes);

    // The build text of this program's own records ("<version> (<revision>)"),
    // set once by the app; "dev (unknown)" until then.
    static void setBundleFacts(const QString &shortVersion, const QString &buildSHA);
    static QString defaultBuild();

    // Absolute, with "." and ".." removed; symbolic links are not resolved.
    static QString standardizedPath(const QString &path);
    static bool isInside(const QString &root, const QString &candidate);

private:
    using TargetedObservation = std::pair<QString, MutationObservation>;

    void write(const QString &target, const QByteArray &data, const QList<MutationObservation> &observations,
               mode_t newFileMode, mode_t modeLimit);
    void record(const QList<TargetedObservation> &observations);
    bool putBackFile(const QString &target, const std::optional<QString> &backup);
    // The recorded made folders from `innermost` outwards, while each is empty.
    void removeMadeFolders(const QString &innermost);
    // Rewrites the manifest under its lock with `change` applied to its records.
    void rewrite(const std::function<void(InstallManifest &)> &change, bool createIfMissing);
    void withLock(const std::function<void()> &body);
    static FileSnapshot capture(const QString &target);
    void assertTargetIsSafe(const QString &target) const;

    QString m_vorlixHome;
    QString m_manifestPath;
    QString m_lockPath;
    QString m_build;
};
