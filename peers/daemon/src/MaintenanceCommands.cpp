/*
 * Updates the app, the daemon and the tool library to the newest stable release of the catalogue.
 * update() compares builds, has fetchVerified stage each file as "<target>.incoming", and then
 * lets putInPlace swap them in one by one while the old ones wait as "<target>.previous" for
 * putBack. A failing step fills a Refusal, which refuse() turns into messages and the exit status.
 * Progress goes out twice: as plain lines for a person and, on request, as report lines for the
 * app.
 */
#include "MaintenanceCommands.h"

#include "DaemonPaths.h"
#include "ReleaseDownload.h"

#include <DaemonProvisionCore/ReleaseBuildRecord.h>
#include <DaemonProvisionCore/ReleaseSignature.h>
#include <UpdateCheckerCore/InstallReport.h>
#include <UpdateCheckerCore/UpdateParser.h>
#include <Platform/AtomicFileWriter.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>
#include <QUrl>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace MaintenanceCommands {
namespace {

// The catalogue is a short list of releases.
constexpr qint64 kCatalogueCap = qint64(16) * 1024 * 1024;

void out(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    // Standard output to a pipe is buffered in blocks; without the flush the reader would see the
    // progress late and in one lump.
    std::fflush(stdout);
}

void err(const QString &text)
{
    QTextStream(stderr) << text << Qt::flush;
}

// The app's line for an event, when it asked for them.
void report(InstallReport::Event event, const QString &code, const QStringList &values = {})
{
    // Read once per process, at the first report.
    static const bool wanted = qEnvironmentVariable(InstallReport::environmentVariable) == QLatin1String("1");
    if (wanted)
        out(InstallReport::write(event, code, values));
}

// Why an update stopped: the tool's own words and the app's code for them.
struct Refusal {
    QString words;
    QString code;
    QStringList values;
    // The words decide whether a refusal is set, so a step that fails must fill them, not just the
    // code.
    bool isEmpty() const { return words.isEmpty(); }
};

int refuse(const Refusal &why, const QString &ending)
{
    // The app's line goes to standard output and the words to standard error. The 1 returned is
    // the exit status update() passes on.
    report(InstallReport::Event::Failure, why.code, why.values);
    err(why.words + ending);
    return 1;
}

std::optional<nlohmann::json> readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // The last argument turns exceptions off: malformed JSON comes back as a discarded value and
    // is treated like a file that cannot be opened.
    nlohmann::json value = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QString text(const nlohmann::json &object, const char *key)
{
    // On a value that is not an object find gives end(), so a wrong type, a missing key and a
    // value that is not a string all yield an empty text.
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool writeFile(const QString &path, const QByteArray &bytes, mode_t mode = 0600)
{
    return AtomicFileWriter::ensureFolder(QFileInfo(path).absolutePath(), 0700)
        && AtomicFileWriter::write(path, bytes, mode);
}

QString signatureOf(const QString &path) { return DaemonProvision::signaturePath(path); }

void removeWithSignature(const QString &path)
{
    QFile::remove(path);
    QFile::remove(signatureOf(path));
}

bool renameOver(const QString &from, const QString &to)
{
    // rename(2) replaces an existing target in one step, where QFile::rename would refuse. It
    // works within one file system, which holds here because both names are in the same folder.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// One file of a release on its way in: downloaded with its signature beside
// `to` as "<to>.incoming", and kept only when its digest is the one the
// catalogue names and its release signature verifies. `label` names the
// file in messages, `file` in the app's report.
bool fetchVerified(const QString &label, const QString &file, const QUrl &catalogue, const ReleaseArtifact &artifact,
                   const QString &to, Refusal *why)
{
    if (!QDir().mkpath(QFileInfo(to).absolutePath())) {
        const QString folder = QFileInfo(to).absolutePath();
        *why = {QStringLiteral("No write access to %1").arg(folder), QStringLiteral("no-write-access"), {folder}};
        return false;
    }
    // fromHex skips characters that are not hex digits, so 64 characters alone do not prove a full
    // digest: 62 digits and two other characters give 31 bytes, which the size check below
    // refuses.
    const std::optional<QByteArray> digest = artifact.sha256 && artifact.sha256->size() == 64
                                                 ? std::optional<QByteArray>(QByteArray::fromHex(artifact.sha256->toLatin1()))
                                                 : std::nullopt;
    if (!digest || digest->size() != 32) {
        *why = {QStringLiteral("The catalogue names no SHA-256 digest for the %1 of this release (%2).")
                    .arg(label, artifact.filename),
                QStringLiteral("no-digest"), {file}};
        return false;
    }
    // Both addresses are settled before anything is downloaded, so an unusable name leaves no
    // staged file behind.
    const std::optional<QUrl> address = ReleaseDownload::beside(catalogue, artifact.filename);
    const std::optional<QUrl> signatureAddress = ReleaseDownload::beside(catalogue, signatureOf(artifact.filename));
    if (!address || !signatureAddress) {
        *why = {QStringLiteral("The catalogue's file name for the %1 is not usable: %2").arg(label, artifact.filename),
                QStringLiteral("bad-file-name"), {file}};
        return false;
    }
    // Staged in the target's own folder, so that putInPlace can rename it instead of copying.
    const QString staged = to + QStringLiteral(".incoming");
    // Clears what an interrupted run left, so an old signature cannot end up beside a new
    // download.
    removeWithSignature(staged);
    const ReleaseDownload::Fetched fetched = ReleaseDownload::toFile(*address, staged, DaemonProvision::maxSignedExecutableSize);
    if (!fetched.ok) {
        *why = {QStringLiteral("The %1 of this release could not be downloaded: %2").arg(label, fetched.error),
                QStringLiteral("download-failed"), {file, fetched.error}};
        return false;
    }
    // An empty file would also fail the digest comparison; checking it first gives the clearer
    // message.
    if (QFileInfo(staged).size() == 0) {
        *why = {QStringLiteral("The %1 of this release is missing or empty: %2").arg(label, address->toDisplayString()),
                QStringLiteral("empty-file"), {file}};
        return false;
    }
    // For toFile the bytes field is compared with the raw 32-byte digest, not its hex text. For
    // the catalogue's fetch in update() the same field holds the content itself.
    if (fetched.bytes != *digest) {
        *why = {QStringLiteral("The %1 of this release does not match the catalogue's digest: %2")
                    .arg(label, address->toDisplayString()),
                QStringLiteral("digest-mismatch"), {file}};
        return false;
    }
    const ReleaseDownload::Fetched signature =
        ReleaseDownload::toFile(*signatureAddress, signatureOf(staged), DaemonProvision::ed25519SignatureSize);
    if (!signature.ok) {
        *why = {QStringLiteral("The %1 of this release is not signed: %2").arg(label, signature.error),
                QStringLiteral("unsigned"), {file}};
        return false;
    }
    // The check is given the file's path alone, so the signature has to be saved at
    // signatureOf(staged) before this call.
    if (!DaemonProvision::hasTrustedReleaseSignature(staged)) {
        *why = {QStringLiteral("The %1 of this release has no valid release signature: %2")
                    .arg(label, address->toDisplayString()),
                QStringLiteral("bad-signature"), {file}};
        return false;
    }
    // Mode 0755, set once the checks have passed. A rename keeps the mode, so the file is
    // executable from the moment it is in place.
    QFile::setPermissions(staged, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther);
    return true;
}

// Puts the file kept by putInPlace back.
void putBack(const QString &to)
{
    const QString previous = to + QStringLiteral(".previous");
    removeWithSignature(to);
    // With no previous file the target stays absent, which is how things stood before a first
    // install.
    if (QFileInfo::exists(previous)) {
        renameOver(previous, to);
        renameOver(signatureOf(previous), signatureOf(to));
    }
}

// Puts a staged copy and its signature in place; the file it replaces is
// kept as "<to>.previous" (with its signature) until both are in. On a
// failure the file that was there is there again.
bool putInPlace(const QString &to, Refusal *why)
{
    const QString previous = to + QStringLiteral(".previous");
    const QString incoming = to + QStringLiteral(".incoming");
    // A ".previous" from an earlier run must go first, or putBack could restore a file that this
    // run did not replace.
    removeWithSignature(previous);
    const bool hadOne = QFileInfo::exists(to);
    // On a first install there is nothing to keep. If this rename fails, the installed file has
    // not moved, so returning needs no putBack.
    if (hadOne && !renameOver(to, previous)) {
        *why = {QStringLiteral("No write access to %1").arg(to), QStringLiteral("no-write-access"), {to}};
        return false;
    }
    // The installed file may have no signature beside it; then there is none to keep.
    if (QFileInfo::exists(signatureOf(to)))
        renameOver(signatureOf(to), signatureOf(previous));
    // The signature moves only after its file did. If either rename fails, putBack below removes
    // what went in and restores the old pair.
    if (renameOver(incoming, to) && renameOver(signatureOf(incoming), signatureOf(to)))
        return true;
    *why = {QStringLiteral("No write access to %1").arg(to), QStringLiteral("no-write-access"), {to}};
    putBack(to);
    return false;
}

// The build this computer runs now: the app states it when it runs the
// tool; else the record of the installed app; else none is installed.
qint64 runningBuild(const QString &installedApp)
{
    bool ok = false;
    // An unset variable or one that is not a number leaves ok false and falls through to the
    // record. A stated 0 counts as an answer.
    const qint64 build = qEnvironmentVariable("VORLIX_APP_BUILD").toLongLong(&ok);
    if (ok)
        return build;
    // Without a record the build is 0, so a release with any positive build counts as newer.
    return ReleaseBuildRecord::read(installedApp).value_or(0);
}

// The catalogue the app checked (it says which when it runs the tool), else
// the one it would check.
QUrl catalogueAddress()
{
    for (const char *variable : {"VORLIX_UPDATE_CATALOG_URL", "VORLIX_UPDATE_URL_OVERRIDE"}) {
        // The first variable that is set wins, even when it is empty: update() then refuses the
        // unusable address instead of falling back to the default catalogue.
        if (qEnvironmentVariableIsSet(variable))
            return QUrl(qEnvironmentVariable(variable), QUrl::StrictMode);
    }
    return QUrl(UpdateParser::releasesURLString(std::nullopt), QUrl::StrictMode);
}

// The file of a release whose name (its last path piece) is `name`, or
// that ends with `suffix`.
std::optional<ReleaseArtifact> artifactNamed(const ReleaseEntry &release, const QString &name, const QString &suffix = {})
{
    for (const ReleaseArtifact &artifact : release.artifacts) {
        // "linux/vorlix" gives "vorlix", and a name without a slash is taken whole.
        const QString last = artifact.filename.section(QLatin1Char('/'), -1);
        // The name must match in full, so "libvorlix-tool.so" is not taken for "vorlix". An empty
        // suffix is left out because every name ends with it.
        if (last == name || (!suffix.isEmpty() && last.endsWith(suffix)))
            return artifact;
    }
    return std::nullopt;
}

// One file a release installs: what it is called in messages, which file of
// the catalogue it is, where it goes.
struct ReleaseFile {
    QString label;
    QString code;
    // Empty when the release has no such file; update() checks this before it dereferences it.
    std::optional<ReleaseArtifact> artifact;
    QString target;
};

} // namespace

// Returns the exit status: 0 when the release is installed or the build is already current, 1 when
// the run is refused, 64 when arguments were given.
int update(const QStringList &arguments)
{
    if (!arguments.isEmpty()) {
        err(QStringLiteral("usage: vorlix update\n"));
        return 64;
    }
    const QString home = DaemonPaths::home();
    // Test hooks: a staged mode changes how the run ends, never what it installs.
    const std::optional<nlohmann::json> staged = readJson(home + QStringLiteral("/update-staging/release.json"));
    // A missing or malformed file, or one without a text "mode", means a normal install. The modes
    // tested below are "fail", "hang" and "no-marker".
    const QString mode = staged && staged->is_object() && !text(*staged, "mode").isEmpty() ? text(*staged, "mode")
                                                                                           : QStringLiteral("install");
    report(InstallReport::Event::Step, QStringLiteral("checking"), {QStringLiteral("5")});
    out("Checking the release catalogue (5%)\n");
    // Ends as a run without write access to the Applications folder would, before the network is
    // used.
    if (mode == QLatin1String("fail")) {
        QThread::msleep(300);
        const QString folder = QDir::homePath() + QStringLiteral("/Applications");
        return refuse({QStringLiteral("No write access to %1").arg(folder), QStringLiteral("no-write-access"), {folder}},
                      QStringLiteral("\n"));
    }
    const QString app = QDir::homePath() + QStringLiteral("/Applications/VorlixDesktop.AppImage");
    const QUrl catalogue = catalogueAddress();
    if (!catalogue.isValid() || catalogue.host().isEmpty()) {
        return refuse({QStringLiteral("The release catalogue's address is not usable: %1").arg(catalogue.toString()),
                       QStringLiteral("catalogue-address"), {catalogue.toString()}},
                      QStringLiteral("\nNothing was changed.\n"));
    }
    const ReleaseDownload::Fetched listing = ReleaseDownload::fetch(catalogue, kCatalogueCap);
    if (!listing.ok) {
        return refuse({QStringLiteral("The release catalogue could not be read: %1").arg(listing.error),
                       QStringLiteral("catalogue-unreadable"), {catalogue.toDisplayString(), listing.error}},
                      QStringLiteral("\nNothing was changed.\n"));
    }
    const std::optional<ReleaseEntry> release = UpdateParser::newestStable(UpdateParser::decodeCatalog(listing.bytes));
    if (!release) {
        return refuse({QStringLiteral("The release catalogue at %1 offers no stable release.").arg(catalogue.toDisplayString()),
                       QStringLiteral("no-stable-release"), {catalogue.toDisplayString()}},
                      QStringLiteral("\nNothing was changed.\n"));
    }
    const qint64 running = runningBuild(app);
    // An equal build counts as current: with build 120 running, a release of 120 or 119 ends here
    // and 121 goes on.
    if (release->build <= running) {
        report(InstallReport::Event::UpToDate, QStringLiteral("current"),
               {QString::number(running), QString::number(release->build)});
        out(QStringLiteral("Already on build %1: the newest stable release the catalogue offers is build %2.\n")
                .arg(running)
                .arg(release->build)
                .toUtf8());
        return 0;
    }
    report(InstallReport::Event::Step, QStringLiteral("downloading"), {QStringLiteral("10")});
    // A line cut in the middle of "…", as a pipe may deliver it.
    out("Downloading Vorlix Desktop \xE2\x80");
    // Together with the flush in out(), the pause lets the two halves of the character reach the
    // reader in separate reads.
    QThread::msleep(50);
    out("\xA6 (10%)\n");
    if (mode == QLatin1String("hang")) {
        // 6000 waits of 100 ms, ten minutes in all, with nothing downloaded yet.
        for (int i = 0; i < 6000; ++i)
            QThread::msleep(100);
        return 1;
    }
    // Every file is downloaded and verified before any is replaced, and
    // either all are in place at the end or none.
    const QString daemon = DaemonPaths::installedBinary();
    // The app is found by its suffix, the other two by their exact names. The library goes into
    // the daemon's folder. Files are fetched and replaced in this order.
    const QList<ReleaseFile> files{
        {QStringLiteral("app"), QStringLiteral("app"), artifactNamed(*release, QString(), QStringLiteral(".AppImage")), app},
        {QStringLiteral("daemon"), QStringLiteral("daemon"), artifactNamed(*release, QStringLiteral("vorlix")), daemon},
        {QStringLiteral("tool library"), QStringLiteral("tool-library"),
         artifactNamed(*release, QStringLiteral("libvorlix-tool.so")),
         QFileInfo(daemon).absolutePath() + QStringLiteral("/libvorlix-tool.so")},
    };
    const auto dropIncoming = [&files] {
        // Covers files that were never fetched too: removing a path that does not exist changes
        // nothing.
        for (const ReleaseFile &file : files)
            removeWithSignature(file.target + QStringLiteral(".incoming"));
    };
    Refusal why;
    // Each verified file adds 10, so the three report 20, 30 and 40.
    int percent = 10;
    for (const ReleaseFile &file : files) {
        if (!file.artifact) {
            why = {QStringLiteral("Release %1 in the catalogue has no %2 file.").arg(release->version, file.label),
                   QStringLiteral("file-missing"), {file.code}};
            // Leaving the loop with why set skips the build check and leads to the shared clean-up
            // below.
            break;
        }
        if (!fetchVerified(file.label, file.code, catalogue, *file.artifact, file.target, &why))
            break;
        percent += 10;
        report(InstallReport::Event::Step, QStringLiteral("verified"), {QString::number(percent), file.code});
        out(QStringLiteral("Downloaded and verified the %1 (%2%)\n").arg(file.label).arg(percent).toUtf8());
    }
    // The app must be the build the catalogue names: a signed older build
    // offered as a newer one is a downgrade.
    if (why.isEmpty()) {
        // Read from the staged app itself, whose content the digest and signature checks have
        // covered, not from the catalogue.
        const std::optional<qint64> recorded = ReleaseBuildRecord::read(app + QStringLiteral(".incoming"));
        // The builds must be equal: if the catalogue says 130 and the app records 118, or records
        // nothing, the release is refused.
        if (!recorded || *recorded != release->build) {
            const QString found = recorded ? QString::number(*recorded) : QStringLiteral("unknown");
            why = {QStringLiteral("Refusing the app of this release: it is build %1, not build %2 as the catalogue "
                                  "says, so it is not newer than the installed build %3.")
                       .arg(found)
                       .arg(release->build)
                       .arg(running),
                   QStringLiteral("not-newer"),
                   {found, QString::number(release->build), QString::number(running)}};
        }
    }
    if (!why.isEmpty()) {
        dropIncoming();
        return refuse(why, QStringLiteral("\nNothing was changed.\n"));
    }
    // Targets already replaced. If the third file fails, the first two are put back from here,
    // while putInPlace has restored the third itself.
    QList<QString> placed;
    for (const ReleaseFile &file : files) {
        if (putInPlace(file.target, &why)) {
            placed << file.target;
            continue;
        }
        for (const QString &target : placed)
            putBack(target);
        // The file that failed and those after it may still have staged copies.
        dropIncoming();
        // Only the code changes: the words and values still name the path that could not be
        // written, while the app learns that the old files remain.
        why.code = QStringLiteral("kept-previous");
        return refuse(why, QStringLiteral("\nThe previous app, daemon and tool library were kept.\n"));
    }
    // Waits until every file is in place, since putBack needs these copies up to that point.
    for (const ReleaseFile &file : files)
        removeWithSignature(file.target + QStringLiteral(".previous"));
    report(InstallReport::Event::Step, QStringLiteral("installed"), {QStringLiteral("90")});
    out("Installed the app, the daemon and the tool library (90%)\n");
    // The new files stay installed, but neither the restart marker nor the Done event is produced.
    if (mode == QLatin1String("no-marker")) {
        out("Done (100%)\n");
        return 0;
    }
    // The marker holds the new build number and a newline. If it cannot be written the run returns
    // 1 although the new files stay in place, so the message does not say that nothing was
    // changed.
    if (!writeFile(home + QStringLiteral("/update-needs-restart"), QByteArray::number(release->build) + '\n', 0644)) {
        const QString marker = home + QStringLiteral("/update-needs-restart");
        return refuse({QStringLiteral("No write access to %1").arg(home), QStringLiteral("marker-not-written"), {marker}},
                      QStringLiteral("\n"));
    }
    report(InstallReport::Event::Done, QStringLiteral("installed"), {QString::number(release->build)});
    out("Installed build " + QByteArray::number(release->build) + ". Restart Vorlix Desktop to finish (100%)\n");
    return 0;
}

} // namespace MaintenanceCommands
