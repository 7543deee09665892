/*
 * Measures the home folder by category as a stream of JSON lines, or removes the entries that
 * qualify for a clean-up. run() chooses between scan() and clean() by the exact argument list.
 * Both take their candidates from worktrees() and deepItems(), so a report and a removal follow
 * the same tests. Nothing is kept between runs: a clean-up lists and measures again, and may find
 * other entries than an earlier scan did.
 */
#include "StorageClean.h"

#include "DaemonPaths.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kDeepAgeSeconds = 14 * 24 * 3600;
constexpr int kGateWaitMs = 120000;

// A name added here makes the old entries directly in that folder removable by a deep clean.
const QStringList kDeepFolders{QStringLiteral("builds"), QStringLiteral("backups"), QStringLiteral("artifacts"),
                               QStringLiteral("app-backups")};
// Used for measuring only. What keeps these folders from removal is that neither kDeepFolders nor
// worktrees() names them, so the two lists must stay disjoint.
const QStringList kPreciousFolders{QStringLiteral("daemon"), QStringLiteral("crew"), QStringLiteral("keys")};

void outLine(const QString &line)
{
    // Flushed line by line, so that a program reading through a pipe sees the progress as it
    // happens.
    QTextStream(stdout) << line << '\n' << Qt::flush;
}

void errLine(const QString &line)
{
    QTextStream(stderr) << line << '\n' << Qt::flush;
}

void emitJson(const nlohmann::json &object)
{
    outLine(QString::fromStdString(object.dump()));
}

QString homePath(const QString &relative)
{
    return DaemonPaths::home() + QLatin1Char('/') + relative;
}

// The test's gate: wait until its file exists (bounded).
void gate()
{
    const QString path = qEnvironmentVariable("VORLIX_CLEAN_GATE");
    if (path.isEmpty())
        return;
    const QDeadlineTimer deadline(kGateWaitMs);
    while (!QFileInfo::exists(path) && !deadline.hasExpired())
        QThread::msleep(20);
}

void stepPause()
{
    const int ms = qEnvironmentVariableIntValue("VORLIX_CLEAN_STEP_MS");
    // The test also keeps a negative number from becoming a huge unsigned pause.
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

// With `partial` set, something below the path could not be examined and `bytes` may be too low.
struct Size {
    int64_t bytes = 0;
    bool partial = false;
};

// The space `path` takes on disk, as `du` counts it: the blocks allocated to
// it and to everything under it, folders included, a file with several
// names once; links are not followed. This is what removing it gives back
// (a one-byte file takes a whole block).
Size sizeOf(const QString &path)
{
    Size size;
    struct stat info {};
    // A folder that does not exist counts as 0 bytes and as complete, which is normal for a home
    // folder that never had that category.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return size;
    // st_blocks counts units of 512 bytes whatever the file system's block size: a one-byte file
    // in a 4096-byte block has 8 of them, so 4096 bytes.
    size.bytes = int64_t(info.st_blocks) * 512;
    if (!S_ISDIR(info.st_mode))
        return size;
    // Inode numbers are unique only within one file system, hence the pair with the device. The
    // set lives for one call, so a file linked from two measured folders counts in both.
    std::set<std::pair<dev_t, ino_t>> counted;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray entry = QFile::encodeName(it.next());
        if (::lstat(entry.constData(), &info) != 0) {
            size.partial = true;
            continue;
        }
        // The iterator passes over a folder it cannot list without an error, so that case has to
        // be looked for here.
        if (S_ISDIR(info.st_mode) && ::access(entry.constData(), R_OK | X_OK) != 0)
            size.partial = true;
        // Folders are exempt because their link count is often above 1 without a second name. A
        // file of 8 blocks with three names adds 4096 bytes at the first name and nothing at the
        // other two.
        if (!S_ISDIR(info.st_mode) && info.st_nlink > 1 && !counted.insert({info.st_dev, info.st_ino}).second)
            continue;
        size.bytes += int64_t(info.st_blocks) * 512;
    }
    return size;
}

// The two flags are independent: `closed` is merely counted in the report, while `candidate` is
// what permits removal.
struct Worktree {
    QString name;
    QString path;
    int64_t bytes = 0;
    bool closed = false;
    bool candidate = false;
};

QList<Worktree> worktrees()
{
    QList<Worktree> list;
    const QDir folder(homePath(QStringLiteral("worktrees")));
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        Worktree w;
        w.name = entry.fileName();
        w.path = entry.absoluteFilePath();
        w.bytes = sizeOf(w.path).bytes;
        QFile marker(w.path + QStringLiteral("/.vorlix-worktree.json"));
        if (marker.open(QIODevice::ReadOnly)) {
            // Text that is no JSON gives a discarded value instead of an exception. Like a missing
            // marker, it leaves both flags false, so the worktree is kept.
            const auto json = nlohmann::json::parse(marker.readAll().toStdString(), nullptr, false);
            if (json.is_object()) {
                const std::string state = json.value("state", std::string());
                w.closed = state == "closed" || state == "done";
                // Both must be true, and an absent key counts as false. A marker with just
                // {"state": "closed"} is therefore counted as closed but not removed.
                w.candidate = json.value("merged", false) && json.value("pushed", false);
            }
        }
        list << w;
    }
    return list;
}

// When anything in `path` last changed: the newest modification time of the
// entry and everything under it (links not followed), in seconds since the epoch.
qint64 newestChange(const QString &path)
{
    const auto changed = [](const QString &entry) -> qint64 {
        struct stat info {};
        return ::lstat(QFile::encodeName(entry).constData(), &info) == 0 ? qint64(info.st_mtime) : 0;
    };
    qint64 newest = changed(path);
    const QFileInfo info(path);
    // isDir() follows links, so a link to a folder needs the second test: it is as old as the link
    // itself, and its target is not walked.
    if (!info.isDir() || info.isSymLink())
        return newest;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        newest = std::max(newest, changed(it.next()));
    return newest;
}

struct DeepItem {
    QString folder;
    QString name;
    QString path;
    int64_t bytes = 0;
};

QList<DeepItem> deepItems()
{
    QList<DeepItem> items;
    // With the clock at 2,000,000 the cutoff is 2,000,000 - 1,209,600 = 790,400. An entry last
    // changed at 790,400 is listed, one changed at 790,401 is not.
    const qint64 cutoff = QDateTime::currentSecsSinceEpoch() - kDeepAgeSeconds;
    for (const QString &folder : kDeepFolders) {
        const QDir dir(homePath(folder));
        for (const QFileInfo &entry :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
            // A folder is as young as the newest file in it: an old build
            // folder whose files were edited today is not old.
            if (newestChange(entry.absoluteFilePath()) > cutoff)
                continue;
            items << DeepItem{folder, entry.fileName(), entry.absoluteFilePath(), sizeOf(entry.absoluteFilePath()).bytes};
        }
    }
    return items;
}

QString sizeText(int64_t bytes)
{
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" bytes");
    const char *units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = -1;
    while (value >= 1000 && unit < 3) {
        value /= 1000;
        ++unit;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

int scan()
{
    nlohmann::json categories = nlohmann::json::object();
    nlohmann::json reclaimable = nlohmann::json::object();
    bool partial = false;
    int64_t total = 0;
    // The "scanning" event goes out before the walk, which can take long, and the result after it.
    // The gate follows the result, so a waiting test has already been sent that category.
    const auto measure = [&](const char *name, const QStringList &folders) {
        emitJson({{"event", "scanning"}, {"name", name}});
        int64_t bytes = 0;
        for (const QString &folder : folders) {
            const Size size = sizeOf(homePath(folder));
            bytes += size.bytes;
            partial = partial || size.partial;
        }
        emitJson({{"event", "category"}, {"name", name}, {"bytes", bytes}});
        gate();
        return bytes;
    };
    categories["worktrees"] = measure("worktrees", {QStringLiteral("worktrees")});
    categories["logs"] = measure("logs", {QStringLiteral("logs")});
    categories["builds"] = measure("builds", {QStringLiteral("builds")});
    categories["backups"] = measure("backups", {QStringLiteral("backups")});
    categories["artifacts"] = measure("artifacts", {QStringLiteral("artifacts")});
    categories["precious"] = measure("precious", kPreciousFolders);
    // These three are in the breakdown and the total but have no events of their own.
    categories["appBackups"] = sizeOf(homePath(QStringLiteral("app-backups"))).bytes;
    categories["daemonBackups"] = sizeOf(homePath(QStringLiteral("daemon-backups"))).bytes;
    categories["releaseData"] = sizeOf(homePath(QStringLiteral("releases"))).bytes;
    // Sums whatever the breakdown holds, so it must run after the last category is set, and a new
    // category enters the total by itself.
    for (const auto &[key, value] : categories.items())
        total += value.get<int64_t>();

    emitJson({{"event", "scanning"}, {"name", "candidates"}});
    const QList<Worktree> trees = worktrees();
    int candidates = 0;
    int closed = 0;
    int64_t candidateBytes = 0;
    for (const Worktree &w : trees) {
        closed += w.closed ? 1 : 0;
        if (w.candidate) {
            ++candidates;
            candidateBytes += w.bytes;
        }
    }
    const QList<DeepItem> deep = deepItems();
    int64_t deepBytes = 0;
    for (const DeepItem &item : deep) {
        deepBytes += item.bytes;
        // The keys must equal those in `categories`, where one folder goes by another name; the
        // other deep folders match as they are.
        const std::string key = item.folder == QLatin1String("app-backups") ? "appBackups" : item.folder.toStdString();
        // Starts from 0 at a folder's first item. A folder without candidates gets no key at all.
        reclaimable[key] = reclaimable.value(key, int64_t(0)) + item.bytes;
    }
    if (candidateBytes > 0)
        reclaimable["worktrees"] = candidateBytes;
    // These bytes lie inside categories already measured, so they are reported but not added to
    // the total.
    emitJson({{"event", "category"}, {"name", "candidates"}, {"bytes", candidateBytes + deepBytes}});

    emitJson({{"event", "done"},
              {"totalBytes", total},
              {"categories", categories},
              {"worktreeCandidates", candidates},
              {"worktreeCandidateBytes", candidateBytes},
              {"deepCandidates", deep.size()},
              {"deepCandidateBytes", deepBytes},
              {"reclaimable", reclaimable},
              {"worktreeClosedCount", closed},
              {"worktreeLiveCount", trees.size() - closed},
              {"includesExternalWorktrees", false},
              {"partial", partial}});
    return 0;
}

// A removal that fails is reported on standard error and left out of the sums; the exit status
// stays 0.
int clean(bool deep)
{
    int64_t freed = 0;
    int removed = 0;
    const auto remove = [&](const QString &what, const QString &name, const QString &path, int64_t bytes) {
        stepPause();
        const QFileInfo info(path);
        // A link to a folder is removed as a file. Removing it recursively would empty the folder
        // it points to.
        const bool gone = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
        if (!gone) {
            errLine(QStringLiteral("[clean] could not remove %1 %2").arg(what, name));
            return;
        }
        // The size was measured when the entry was listed, since it cannot be measured after the
        // removal.
        freed += bytes;
        ++removed;
        outLine(QStringLiteral("[clean] removed %1 %2").arg(what, name));
        gate();
    };
    // The list is complete before the first removal, so removing does not disturb the walk over
    // the folder.
    for (const Worktree &w : worktrees()) {
        if (w.candidate)
            remove(QStringLiteral("worktree"), w.name, w.path, w.bytes);
    }
    if (deep) {
        for (const DeepItem &item : deepItems())
            remove(item.folder, item.name, item.path, item.bytes);
    }
    outLine(QStringLiteral("[clean] freed %1 (%2 items)").arg(sizeText(freed)).arg(removed));
    return 0;
}

} // namespace

namespace StorageClean {

int run(const QStringList &arguments)
{
    // Comes before anything else because all paths to measure or remove are built from this home
    // folder.
    if (const QString problem = DaemonPaths::homeProblem(); !problem.isEmpty()) {
        errLine(QStringLiteral("vorlix clean: ") + problem);
        return 1;
    }
    if (const QString failure = qEnvironmentVariable("VORLIX_CLEAN_FAIL"); !failure.isEmpty()) {
        errLine(failure);
        errLine(QStringLiteral("vorlix clean: stopped by VORLIX_CLEAN_FAIL"));
        return 3;
    }
    // The whole list is compared, order included: "--progress --json" ends at the usage line.
    if (arguments == QStringList{QStringLiteral("--json"), QStringLiteral("--progress")})
        return scan();
    if (arguments.isEmpty())
        return clean(false);
    if (arguments == QStringList{QStringLiteral("--deep"), QStringLiteral("--yes")})
        return clean(true);
    if (arguments == QStringList{QStringLiteral("--deep")}) {
        errLine(QStringLiteral("vorlix clean: --deep removes files for good; add --yes to go ahead"));
        return 2;
    }
    errLine(QStringLiteral("usage: vorlix clean [--json --progress | --deep --yes]"));
    return 64;
}

} // namespace StorageClean
