#pragma once

#include "FileSnapshot.h"
#include "InstallManifest.h"
#include "MutationObservation.h"

#include <QByteArray>
#include <QList>
#include <QString>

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
// home folder is kept 0700 and the manifest written 0600.
//
// In a test host (VORLIX_TEST_HOST) a recorder must be given a throwaway base
// that is not the account's real home, and only edits files inside it.
class TrackedMutation {
public:
    // The home folder is `base` + "/.vorlix" when a base is given (the
    // environment is not read), else $VORLIX_HOME, else ~/.vorlix. `build`
    // defaults to "<version> (<revision>)" of this build.
    explicit TrackedMutation(const std::optional<QString> &base = std::nullopt,
                             const std::optional<QString> &build = std::nullopt);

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

    // The build text of this program's own records ("<version> (<revision>)"),
    // set once by the app; "dev (unknown)" until then.
    static void setBundleFacts(const QString &shortVersion, const QString &buildSHA);
    static QString defaultBuild();

    // Absolute, with "." and ".." removed; symbolic links are not resolved.
    static QString standardizedPath(const QString &path);
    static bool isInside(const QString &root, const QString &candidate);

private:
    void write(const QString &target, const QByteArray &data, const QList<MutationObservation> &observations,
               mode_t newFileMode, mode_t modeLimit);
    void record(const QString &target, const QList<MutationObservation> &observations);
    void withLock(const std::function<void()> &body);
    static FileSnapshot capture(const QString &target);
    void assertTargetIsSafe(const QString &target) const;

    QString m_vorlixHome;
    QString m_manifestPath;
    QString m_lockPath;
    QString m_build;
};
