/*
 * Copies local files and folders into a fresh batch folder and later removes old batches. stage()
 * runs inspect() first, whose byte total drives the progress, then copies source by source.
 * measure() and copy() walk folders by the same rules: both follow links through resolveItem(),
 * filter entries with isStagedEntry() and carry the set of folders they are inside to catch
 * cycles. Failures travel as thrown Error values. The object holds just its root path; everything
 * else it works on is on disk.
 */
#include "LocalPaneUploadStager.h"

#include <DesktopIsolationCore/DesktopIsolation.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Error = LocalPaneUploadStager::Error;
using ErrorKind = LocalPaneUploadStager::ErrorKind;

[[noreturn]] void throwInvalidSource()
{
    throw Error{ErrorKind::InvalidSource, {}};
}

// The error code comes in by value, so building the message cannot overwrite it the way it could
// overwrite errno.
[[noreturn]] void throwSystem(const QString &what, int error)
{
    throw Error{ErrorKind::FileSystem, what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error))};
}

// What a path is once its links are followed.
struct ResolvedItem {
    QString path;  // every link resolved
    bool isLink = false;  // the path itself is a link
    bool isFolder = false;
    bool isRegular = false;
    int64_t size = 0;
};

// Throws when nothing is there (a dangling link included).
ResolvedItem resolveItem(const QString &path)
{
    ResolvedItem item;
    struct stat linkInfo {};
    const QByteArray encoded = QFile::encodeName(path);
    // lstat() describes the link itself, stat() below what it leads to; both are needed to fill
    // isLink and the kind of the target.
    if (::lstat(encoded.constData(), &linkInfo) != 0)
        throwSystem(path, errno);
    item.isLink = S_ISLNK(linkInfo.st_mode);
    struct stat info {};
    if (::stat(encoded.constData(), &info) != 0)
        throwSystem(path, errno);
    item.path = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, which here means it vanished
    // after stat().
    if (item.path.isEmpty())
        throwSystem(path, ENOENT);
    item.isFolder = S_ISDIR(info.st_mode);
    item.isRegular = S_ISREG(info.st_mode);
    // Folders count as 0, so sums hold file contents alone.
    item.size = item.isRegular ? static_cast<int64_t>(info.st_size) : 0;
    return item;
}

// Whether an entry met inside a dropped folder is staged: links that lead
// out of the dropped tree or nowhere, and items that are neither folders nor
// regular files, are left out.
bool isStagedEntry(const QString &entryPath, const QString &treeRoot, ResolvedItem &item)
{
    struct stat linkInfo {};
    if (::lstat(QFile::encodeName(entryPath).constData(), &linkInfo) != 0)
        throwSystem(entryPath, errno);
    // With the tree /a/tree, a link to /a/tree/sub goes on to the kind check, while one to
    // /a/other is left out. Both sides must be canonical paths for this comparison, so treeRoot is
    // a resolved path.
    if (S_ISLNK(linkInfo.st_mode)) {
        const QString target = QFileInfo(entryPath).canonicalFilePath();
        if (target.isEmpty() || !DesktopIsolation::isSameOrInside(target, treeRoot))
            return false;
    }
    item = resolveItem(entryPath);
    return item.isFolder || item.isRegular;
}

QStringList listFolder(const QString &folder)
{
    QDir dir(folder);
    // entryList() returns an empty list for a folder it cannot read; without this test such a
    // folder would be staged as an empty one.
    if (!dir.exists() || !dir.isReadable())
        throwSystem(folder, dir.exists() ? EACCES : ENOENT);
    // The System flag makes the list include broken links, pipes and sockets, so that
    // isStagedEntry() decides about them.
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// Fails when the folder already exists, unlike makeFolderWithParents(). The chmod restores the
// full 0700 where the umask has cut the mode given to mkdir().
void makeFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        throwSystem(path, errno);
    ::chmod(QFile::encodeName(path).constData(), 0700);
}

// Recurses upwards until it meets a folder that exists, then creates the missing ones on the way
// back. EEXIST is accepted because another upload may create the same folder between the test and
// mkdir().
void makeFolderWithParents(const QString &path)
{
    if (QFileInfo(path).isDir())
        return;
    makeFolderWithParents(QFileInfo(path).absolutePath());
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        throwSystem(path, errno);
}

// Owns one descriptor and closes it on each way out, thrown errors included. It cannot be copied,
// since two owners would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// write() may take fewer bytes than asked, so the loop goes on from where it stopped. On false,
// errno still holds the reason for the caller.
bool writeAll(int fd, const char *data, ssize_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

// Must keep the form isBatchFolderName() accepts, or cleanExpired() would leave the batches in
// place. The UUID keeps two batches of the same second apart.
QString batchFolderName()
{
    return QString::number(QDateTime::currentSecsSinceEpoch()) + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// "<seconds>-<UUID>": split at the first dash that follows another
// character; the seconds written in decimal, the rest (dashes included) a
// UUID in text form, either case.
bool isBatchFolderName(const QString &name)
{
    // \A and \z bind the whole text; a plain $ would also accept a newline at the end.
    static const QRegularExpression seconds(QStringLiteral("\\A\\+?[0-9]+\\z"));
    static const QRegularExpression uuid(QStringLiteral(
        "\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    qsizetype start = 0;
    while (start < name.size() && name.at(start) == QLatin1Char('-'))
        ++start;
    const qsizetype dash = name.indexOf(QLatin1Char('-'), start);
    if (dash < 0)
        return false;
    const QString first = name.mid(start, dash - start);
    bool inRange = false;
    // Used just to learn whether the number fits 64 bits; the pattern decides how it may be
    // written.
    first.toLongLong(&inRange);
    return seconds.match(first).hasMatch() && inRange && uuid.match(name.mid(dash + 1)).hasMatch();
}

} // namespace

LocalPaneUploadStager::LocalPaneUploadStager(QString root) : m_root(std::move(root)) {}

const LocalPaneUploadStager &LocalPaneUploadStager::live()
{
    // The root is chosen on the first call and kept for the life of the process.
    static const LocalPaneUploadStager stager([] {
        if (const auto context = DesktopIsolation::current())
            return QDir(context->vorlixHome).filePath(QStringLiteral("uploads"));
        return QDir(DesktopIsolation::appHomeDirectory()).filePath(QStringLiteral(".vorlix/uploads"));
    }());
    return stager;
}

void LocalPaneUploadStager::refuseContaining(const QString &folder, const QString &target)
{
    // With the root /h/uploads, inspect() refuses /h and /h/uploads. A folder below the root
    // passes there and is tested again in stage() against the pane's own folder.
    if (DesktopIsolation::isSameOrInside(target, folder))
        throwInvalidSource();
}

LocalPaneUploadStager::Inspection LocalPaneUploadStager::inspect(const QList<QUrl> &urls) const
{
    if (urls.isEmpty())
        throwInvalidSource();
    Inspection inspection;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            throwInvalidSource();
        // A dropped link is resolved here, so it is measured as its target.
        const ResolvedItem item = resolveItem(url.toLocalFile());
        if (item.isFolder)
            refuseContaining(item.path, m_root);
        else if (!item.isRegular)
            throwInvalidSource();
        // Only a folder's entries are counted; a file source adds none.
        const int64_t size = measure(item.path, item.path, {}, inspection.folderEntries);
        inspection.totalBytes += size;
        if (item.isFolder)
            inspection.folderBytes += size;
    }
    return inspection;
}

// `entries` runs on across all sources of one inspect() call, so maxEntries limits the whole drop
// and not each folder.
int64_t LocalPaneUploadStager::measure(const QString &path, const QString &treeRoot, const QSet<QString> &ancestors,
                                       int64_t &entries) const
{
    const ResolvedItem item = resolveItem(path);
    if (!item.isFolder)
        return item.size;
    // `ancestors` holds the folders on the way down to this one, not all those seen. If tree/sub
    // holds a link back to tree, the walk tree, sub, tree finds the first again and throws; two
    // sibling links to one folder are both measured.
    if (ancestors.contains(item.path))
        throw Error{ErrorKind::DirectoryCycle, {}};
    QSet<QString> below = ancestors;
    below.insert(item.path);
    int64_t sum = 0;
    for (const QString &name : listFolder(item.path)) {
        const QString entry = item.path + QLatin1Char('/') + name;
        ResolvedItem entryItem;
        if (!isStagedEntry(entry, treeRoot, entryItem))
            continue;
        // Counted as met, so that links multiplying a tree stop the measuring early.
        if (++entries > maxEntries)
            throw Error{ErrorKind::TooManyEntries, {}};
        sum += measure(entry, treeRoot, below, entries);
    }
    return sum;
}

QList<QUrl> LocalPaneUploadStager::stage(const QList<QUrl> &urls, const QString &paneId,
                                         const Progress &progress) const
{
    // Runs before anything is created, so a source refused here leaves nothing on disk.
    const int64_t total = inspect(urls).totalBytes;
    const QString paneFolder = QDir(m_root).filePath(paneFolderName(paneId));
    // The pane's folder holds the new batch: a dropped folder holding it
    // would be copied into its own output.
    for (const QUrl &url : urls) {
        const ResolvedItem item = resolveItem(url.toLocalFile());
        if (item.isFolder)
            refuseContaining(item.path, paneFolder);
    }
    makeFolderWithParents(paneFolder);
    const QString batch = QDir(paneFolder).filePath(batchFolderName());
    makeFolder(batch);

    QList<QUrl> staged;
    int64_t copied = 0;
    try {
        int n = 0;
        for (const QUrl &url : urls) {
            ++n;
            const QString source = url.toLocalFile();
            // The running number keeps equal names apart: two sources called a.txt become 1-a.txt
            // and 2-a.txt.
            const QString destination = batch + QLatin1Char('/') + QString::number(n) + QLatin1Char('-')
                + stagedName(QFileInfo(source).fileName());
            const ResolvedItem item = resolveItem(source);
            // The resolved path serves as the tree root, because link targets are compared with it
            // in canonical form.
            copy(source, destination, item.path, {}, copied, total, progress);
            staged.append(QUrl::fromLocalFile(destination));
        }
    } catch (...) {
        QDir(batch).removeRecursively();
        throw;
    }
    // Reports the end even when no chunk was copied, as with empty files or folders.
    if (progress)
        progress(1.0);
    return staged;
}

// Recreates one item at `destination`, calling itself for the entries of a folder. `copied` is
// shared by the whole batch, so progress runs on from one file to the next.
void LocalPaneUploadStager::copy(const QString &source, const QString &destination, const QString &treeRoot,
                                 const QSet<QString> &ancestors, int64_t &copied, int64_t total,
                                 const Progress &progress) const
{
    const ResolvedItem item = resolveItem(source);
    if (item.isFolder) {
        if (ancestors.contains(item.path))
            throw Error{ErrorKind::DirectoryCycle, {}};
        QSet<QString> below = ancestors;
        below.insert(item.path);
        makeFolder(destination);
        QStringList names;
        for (const QString &name : listFolder(item.path)) {
            ResolvedItem entryItem;
            // Filtered before the names are made unique, so a skipped entry does not use up a
            // name.
            if (isStagedEntry(item.path + QLatin1Char('/') + name, treeRoot, entryItem))
                names.append(name);
        }
        const QStringList staged = uniqueStagedNames(names);
        // names and staged have the same length and order: entry i is read under its real name and
        // written under its staged one.
        for (qsizetype i = 0; i < names.size(); ++i)
            copy(item.path + QLatin1Char('/') + names.at(i), destination + QLatin1Char('/') + staged.at(i), treeRoot,
                 below, copied, total, progress);
        return;
    }
    if (!item.isRegular)
        throwInvalidSource();

    // O_EXCL makes the open fail if anything already has this name, so an existing file is not
    // overwritten.
    const FileDescriptor out(::open(QFile::encodeName(destination).constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0)
        throwInvalidSource();
    ::fchmod(out.get(), 0600);
    // Non-blocking open: an item swapped for a pipe since it was looked at
    // cannot hold the copy; the descriptor is then checked to be a file.
    const FileDescriptor in(::open(QFile::encodeName(item.path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0)
        throwSystem(source, errno);
    struct stat opened {};
    // Asks the open descriptor rather than the path, so the answer holds for the very file that is
    // read below.
    if (::fstat(in.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        throwInvalidSource();
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);

    QByteArray chunk(static_cast<qsizetype>(copyChunkBytes), Qt::Uninitialized);
    for (;;) {
        // A chunk is filled as far as the file allows, so chunks are whole
        // mebibytes except the last.
        ssize_t filled = 0;
        while (filled < copyChunkBytes) {
            const ssize_t got = ::read(in.get(), chunk.data() + filled, static_cast<size_t>(copyChunkBytes - filled));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                throwSystem(source, errno);
            }
            if (got == 0)
                break;
            filled += got;
        }
        // Reached by an empty file, and by one whose size is an exact multiple of the chunk.
        if (filled == 0)
            break;
        if (!writeAll(out.get(), chunk.constData(), filled))
            throwSystem(destination, errno);
        copied += filled;
        // The total was measured earlier; a file that has grown since would push the share past 1,
        // hence the cap. A total of 0 would divide by zero.
        if (progress)
            progress(total == 0 ? 1.0 : std::min(static_cast<double>(copied) / static_cast<double>(total), 1.0));
        // A short chunk means the end of the file. A single file of 2.5 MiB takes three rounds and
        // reports 0.4, 0.8 and 1.0.
        if (filled < copyChunkBytes)
            break;
    }
}

void LocalPaneUploadStager::cleanExpired(const QDateTime &now) const
{
    const QDir root(m_root);
    if (!root.exists())
        return;
    const QFileInfoList panes =
        root.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo &pane : panes) {
        // Links are passed over here and below, so the removal does not start in a folder outside
        // the root.
        if (pane.isSymLink() || !pane.isDir())
            continue;
        const QFileInfoList batches = QDir(pane.filePath())
                                          .entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot
                                                             | QDir::NoSymLinks,
                                                         QDir::Unsorted);
        for (const QFileInfo &batch : batches) {
            // Folders whose names do not have the batch form are left alone, whatever their age.
            if (batch.isSymLink() || !batch.isDir() || !isBatchFolderName(batch.fileName()))
                continue;
            // The folder's birth time where the file system keeps one, else
            // its last change.
            QDateTime created = batch.birthTime();
            if (!created.isValid())
                created = batch.lastModified();
            if (!created.isValid())
                continue;
            // An age of exactly 604800 seconds stays, 604801 goes. The result of the removal is
            // not looked at; a batch that could not be removed is met again on the next call.
            if (created.secsTo(now) > expiryAgeSeconds)
                QDir(batch.filePath()).removeRecursively();
        }
    }
}

QString LocalPaneUploadStager::quotedInput(const QList<QUrl> &urls)
{
    QStringList quoted;
    for (const QUrl &url : urls) {
        QString path = url.toLocalFile();
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and a new one opened: /tmp/it's becomes '/tmp/it'\''s'.
        path.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        quoted.append(QLatin1Char('\'') + path + QLatin1Char('\''));
    }
    return quoted.join(QLatin1Char(' '));
}

// The id %3:a gives _3_a. Different ids can give the same folder, as a.b and a:b both give a_b;
// their batches still have names of their own.
QString LocalPaneUploadStager::paneFolderName(const QString &paneId)
{
    static const QRegularExpression outside(QStringLiteral("[^A-Za-z0-9_-]"));
    QString name = paneId;
    return name.replace(outside, QStringLiteral("_"));
}

QStringList LocalPaneUploadStager::uniqueStagedNames(const QStringList &names)
{
    // Names that need no cleaning are reserved first, so a cleaned name met earlier in the list
    // cannot take one of them.
    QSet<QString> taken;
    for (const QString &name : names)
        if (stagedName(name) == name)
            taken.insert(name);
    QStringList staged;
    staged.reserve(names.size());
    for (const QString &name : names) {
        const QString cleaned = stagedName(name);
        if (cleaned == name) {
            staged.append(name);
            continue;
        }
        // The extension is what follows the last dot that is not the first character.
        const qsizetype dot = cleaned.lastIndexOf(QLatin1Char('.'));
        // For x.tar.gz the stem is x.tar and the extension .gz; .profile has its only dot in front
        // and counts as all stem.
        const QString stem = dot > 0 ? cleaned.left(dot) : cleaned;
        const QString extension = dot > 0 ? cleaned.mid(dot) : QString();
        QString candidate = cleaned;
        for (int n = 2; taken.contains(candidate); ++n)
            candidate = stem + QLatin1Char('-') + QString::number(n) + extension;
        // Recorded so that later cleaned names avoid it too: two names that both clean to b_
        // become b_ and b_-2.
        taken.insert(candidate);
        staged.append(candidate);
    }
    return staged;
}

// Replaces one character by one, so the length stays the same. Slashes are not handled, as the
// callers pass single file names.
QString LocalPaneUploadStager::stagedName(const QString &name)
{
    QString staged = name;
    for (QChar &c : staged) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
            c = QLatin1Char('_');
    }
    return staged;
}
