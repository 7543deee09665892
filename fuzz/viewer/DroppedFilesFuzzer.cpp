// Files dropped, picked or pasted onto a pane, by name and kind: the routing
// rules' classification, size limit and refusal texts, and the local upload
// stager's names (pane folders, staged names, quoted paths, batch folders)
// with a real staging of what was dropped. Everything is made in a private
// folder: the first line is the pane id, each further line one item,
// upper-case items are also dropped, in order:
//   f<name>[\t<content>]  a file          d<name>            a folder
//   l<name>\t<target>     a link: "..", "@drop", "@staging" or a path downwards
//   p<name>               a named pipe    z<name>\t<bytes>   a sparse file
//   U<address>            a dropped address (a file address lands in the drop folder)
//   n<name>               a folder in the pane's staging folder
//   e<status>\t<message>  the relay's answer to a file upload
// Names may hold "/" (items in folders made before); "." and ".." are not made.
//
// Checked besides the sanitizers: the classification follows the item on
// disk; the size limit holds to the byte; every refusal has its text's key and
// arguments; names are cleaned without changing their length; quoted paths
// read back as the paths; a staging gives one staged item per dropped one,
// named "<n>-<cleaned name>" in a new batch folder with the same content, or
// leaves no batch behind; and the expiry removes exactly the folders named as
// batches ("<seconds>-<UUID>", split at the first dash after another
// character, the seconds a decimal integer), staged ones included, once they
// are more than seven days old.
#include "FuzzHome.h"

#include <TerminalViewer/LocalPaneUploadStager.h>
#include <TerminalViewerCore/DroppedFileRejection.h>
#include <TerminalViewerCore/DroppedFileRouting.h>
#include <TerminalViewerCore/RelayPaneRemoteError.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = DroppedFileRejection::Kind;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr int64_t largestSparseFile = DroppedFileRouting::uploadLimitBytes + 65536;
constexpr int64_t largestStaging = 4 * 1024 * 1024;

struct Item {
    QString path;
    QChar kind;  // lower case
    QString name;
};

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// A name made of proper components: no empty, "." or ".." component, no NUL.
bool isProperName(const QString &name)
{
    if (name.isEmpty() || name.contains(QChar(0)))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool isControl(char16_t u)
{
    return u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0);
}

// A decimal integer as Swift's Int(_:) reads it: a sign, then digits, within 64 bits.
bool isDecimalInteger(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return false;
    uint64_t value = 0;
    const uint64_t bound = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < '0' || u > '9')
            return false;
        if (value > (bound - (u - '0')) / 10)
            return false;
        value = value * 10 + (u - '0');
    }
    return true;
}

// A UUID in text form: 8-4-4-4-12 hexadecimal digits, either case.
bool isUuidText(const QString &text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t u = text.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (u != '-')
                return false;
        } else if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))) {
            return false;
        }
    }
    return true;
}

// Split at dashes into at most two pieces, empty pieces dropped: the first
// piece a decimal integer, the second (the rest, dashes included) a UUID.
bool isBatchName(const QString &name)
{
    qsizetype start = 0;
    while (start < name.size() && name.at(start) == QLatin1Char('-'))
        ++start;
    const qsizetype dash = name.indexOf(QLatin1Char('-'), start);
    if (start == name.size() || dash < 0 || dash + 1 == name.size())
        return false;
    return isDecimalInteger(name.mid(start, dash - start)) && isUuidText(name.mid(dash + 1));
}

// The words of a text as a shell reads them, where only single quotes,
// backslash escapes and spaces between words are expected.
std::optional<QStringList> shellWords(const QString &text)
{
    QStringList words;
    if (text.isEmpty())
        return words;
    QString word;
    bool inside = false;
    bool hasWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inside) {
            if (c == QLatin1Char('\''))
                inside = false;
            else
                word += c;
        } else if (c == QLatin1Char('\'')) {
            inside = true;
            hasWord = true;
        } else if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            word += text.at(++i);
            hasWord = true;
        } else if (c == QLatin1Char(' ') && hasWord) {
            words << word;
            word.clear();
            hasWord = false;
        } else {
            return std::nullopt;
        }
    }
    if (inside || !hasWord)
        return std::nullopt;
    words << word;
    return words;
}

void checkRejection(const DroppedFileRejection &rejection)
{
    check(rejection.key().startsWith(QLatin1String("macos.terminal_drop.error.")));
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::German)}) {
        const QStringList arguments = rejection.arguments(locale);
        switch (rejection.kind()) {
        case Kind::TooLarge: check(arguments.size() == 2); break;
        case Kind::ExceedsUploadLimit:
        case Kind::DaemonUnavailable: check(arguments.size() == 1); break;
        default: check(arguments.isEmpty()); break;
        }
    }
    if (rejection.kind() == Kind::TooLarge) {
        const QString text = DroppedFileRejection::byteCountText(rejection.actualBytes(), QLocale::c());
        check(text.endsWith(QLatin1String(" bytes")) || text.endsWith(QLatin1String(" KB"))
              || text.endsWith(QLatin1String(" MB")));
    }
}

// The classification of one address from what lies at its path.
void checkClassified(const QUrl &url, const DroppedFileRouting::Content &content)
{
    using Content = DroppedFileRouting::Content;
    if (!url.isLocalFile() || url.toLocalFile().isEmpty()) {
        check(content == Content::rejected(DroppedFileRejection::of(Kind::NotLocalFile)));
        return;
    }
    // A path with a NUL in it names nothing (the system would read it cut short).
    struct stat info {};
    if (url.toLocalFile().contains(QChar(0)) || ::stat(encoded(url.toLocalFile()).constData(), &info) != 0) {
        check(content == Content::rejected(DroppedFileRejection::of(Kind::FileGone)));
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        check(content == Content::rejected(DroppedFileRejection::of(Kind::Folder)));
        return;
    }
    // A pipe, a socket or a device is never read as a file.
    if (!S_ISREG(info.st_mode) || ::access(encoded(url.toLocalFile()).constData(), R_OK) != 0) {
        check(content == Content::rejected(DroppedFileRejection::of(Kind::Unreadable)));
        return;
    }
    check((content.kind == Content::Kind::Image || content.kind == Content::Kind::File) && content.url == url);

    const std::optional<DroppedFileRejection> size = DroppedFileRouting::uploadSizeRejection(url);
    if (info.st_size > DroppedFileRouting::uploadLimitBytes)
        check(size == DroppedFileRejection::tooLarge(info.st_size));
    else
        check(!size);
    if (size)
        checkRejection(*size);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    check(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

mode_t modeOf(const QString &path)
{
    struct stat info {};
    check(::lstat(encoded(path).constData(), &info) == 0);
    return info.st_mode & 07777;
}

void makeItem(const Item &item, const QString &payload, const QString &drop, const QString &staging)
{
    const QByteArray path = encoded(item.path);
    switch (item.kind.unicode()) {
    case 'f': {
        QFile file(item.path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.write(payload.toUtf8());
        break;
    }
    case 'd': ::mkdir(path.constData(), 0700); break;
    case 'p': ::mkfifo(path.constData(), 0600); break;
    case 'z': {
        const int64_t bytes = std::clamp<int64_t>(payload.toLongLong(), 0, largestSparseFile);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            check(::ftruncate(fd, bytes) == 0);
            ::close(fd);
        }
        break;
    }
    case 'l': {
        // Links lead nowhere outside this run's folder: one level up, to
        // the drop or staging folder, or downwards.
        QString target = payload;
        if (target == QLatin1String("@drop"))
            target = drop;
        else if (target == QLatin1String("@staging"))
            target = staging;
        else if (target != QLatin1String("..")
                 && (!isProperName(target) || target.startsWith(QLatin1Char('/'))))
            return;
        ::symlink(encoded(target).constData(), path.constData());
        break;
    }
    default: break;
    }
}

void checkNames(const QString &name)
{
    const QString staged = LocalPaneUploadStager::stagedName(name);
    check(staged.size() == name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name.at(i).unicode();
        check(isControl(u) ? staged.at(i) == QLatin1Char('_') : staged.at(i) == name.at(i));
    }
    check(LocalPaneUploadStager::stagedName(staged) == staged);
}

void checkPaneFolder(const QString &paneId)
{
    const QString folder = LocalPaneUploadStager::paneFolderName(paneId);
    check(folder.size() <= paneId.size() && folder.isEmpty() == paneId.isEmpty());
    for (const QChar c : folder) {
        const char16_t u = c.unicode();
        check((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-');
    }
}

void checkDeliveryRejection(const QString &line)
{
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    const int status = line.left(tab).toInt();
    const QString message = tab < 0 ? QString() : line.mid(tab + 1);
    const auto rejection = DroppedFileRouting::fileDeliveryRejection(RelayPaneRemoteError::http(status, message));
    if (status == 413)
        check(rejection == DroppedFileRejection::of(Kind::ExceedsUploadLimit));
    checkRejection(rejection);
    checkRejection(DroppedFileRouting::fileDeliveryRejection(RelayPaneRemoteError::daemonUnavailable(message)));
}

// Stages the dropped items and checks the batch.
void stage(const QList<QUrl> &urls, const QList<Item> &dropped, const QString &paneId, const QString &staging)
{
    const LocalPaneUploadStager stager(staging);
    const QString paneFolder = QDir(staging).filePath(LocalPaneUploadStager::paneFolderName(paneId));
    const QStringList before = entries(paneFolder);
    bool small = false;
    try {
        small = stager.inspect(urls).totalBytes <= largestStaging;
    } catch (const LocalPaneUploadStager::Error &) {
    }
    QList<QUrl> staged;
    bool stagedAll = false;
    if (small) {
        double lastProgress = 0;
        try {
            staged = stager.stage(urls, paneId, [&lastProgress](double fraction) {
                check(fraction >= 0 && fraction <= 1);
                lastProgress = fraction;
            });
            stagedAll = true;
            check(lastProgress == 1.0);
        } catch (const LocalPaneUploadStager::Error &) {
        }
    }
    if (!stagedAll) {
        // A failed staging leaves no batch behind.
        check(entries(paneFolder) == before);
    } else {
        check(staged.size() == urls.size());
        QString batch;
        for (qsizetype i = 0; i < staged.size(); ++i) {
            const QString path = staged.at(i).toLocalFile();
            const QString folder = QFileInfo(path).absolutePath();
            check(batch.isEmpty() || folder == batch);
            batch = folder;
            const QString name = dropped.at(i).name.section(QLatin1Char('/'), -1);
            check(QFileInfo(path).fileName()
                  == QString::number(i + 1) + QLatin1Char('-') + LocalPaneUploadStager::stagedName(name));
            struct stat source {};
            check(::stat(encoded(dropped.at(i).path).constData(), &source) == 0);
            if (S_ISREG(source.st_mode)) {
                check(contentOf(path) == contentOf(dropped.at(i).path));
                check(modeOf(path) == 0600);
            } else {
                check(modeOf(path) == 0700);
            }
        }
        if (!staged.isEmpty()) {
            check(QFileInfo(batch).absolutePath() == QDir(paneFolder).absolutePath());
            check(isBatchName(QFileInfo(batch).fileName()) && modeOf(batch) == 0700);
        }
    }
}

// Nothing is older than seven days yet; eight days on, exactly the batches go.
void expire(const QString &paneId, const QString &staging, const QStringList &folderNames)
{
    const LocalPaneUploadStager stager(staging);
    const QString paneFolder = QDir(staging).filePath(LocalPaneUploadStager::paneFolderName(paneId));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QStringList made = entries(paneFolder);
    stager.cleanExpired(now);
    check(entries(paneFolder) == made);
    if (LocalPaneUploadStager::paneFolderName(paneId).isEmpty())
        return;  // the staging root is its own pane folder: nothing there is a batch
    QStringList batches;
    for (const QString &name : made) {
        const QFileInfo info(paneFolder + QLatin1Char('/') + name);
        if (info.isDir() && !info.isSymLink() && isBatchName(name))
            batches << name;
    }
    stager.cleanExpired(now.addDays(8));
    const QStringList kept = entries(paneFolder);
    for (const QString &name : made)
        check(kept.contains(name) == !batches.contains(name));
    for (const QString &name : folderNames)
        check(made.contains(name));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    FuzzHome::instance();
    // Qt's warnings about odd input would only fill the log.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    // Never destroyed: the process ends with it.
    new QCoreApplication(qtArgc, qtArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList lines = text.split(QLatin1Char('\n'));
    const QString paneId = lines.takeFirst();
    checkPaneFolder(paneId);
    checkNames(paneId);

    const QString run = FuzzHome::instance().path(QStringLiteral("run"));
    QDir(run).removeRecursively();
    const QString drop = run + QStringLiteral("/drop");
    const QString staging = run + QStringLiteral("/staging");
    check(QDir().mkpath(drop) && QDir().mkpath(staging));
    const QString paneFolder = QDir(staging).filePath(LocalPaneUploadStager::paneFolderName(paneId));

    QList<QUrl> urls;
    QList<Item> dropped;
    bool onlyItems = true;
    QStringList folderNames;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QChar op = line.at(0);
        const QString rest = line.mid(1);
        if (op == QLatin1Char('U')) {
            QUrl url(rest);
            if (url.isLocalFile())  // never a file outside the drop folder
                url = QUrl::fromLocalFile(drop + QDir::cleanPath(QLatin1Char('/') + url.toLocalFile()));
            urls << url;
            onlyItems = false;
            continue;
        }
        if (op == QLatin1Char('e')) {
            checkDeliveryRejection(rest);
            continue;
        }
        const qsizetype tab = rest.indexOf(QLatin1Char('\t'));
        const QString name = rest.left(tab);
        const QString payload = tab < 0 ? QString() : rest.mid(tab + 1);
        checkNames(name);
        if (!isProperName(name))
            continue;
        if (op == QLatin1Char('n')) {
            if (!name.contains(QLatin1Char('/')) && QDir().mkpath(paneFolder + QLatin1Char('/') + name))
                folderNames << name;
            continue;
        }
        const Item item{drop + QLatin1Char('/') + name, op.toLower(), name};
        if (!QStringLiteral("fdlpz").contains(item.kind))
            continue;
        makeItem(item, payload, drop, staging);
        if (op.isUpper()) {
            urls << QUrl::fromLocalFile(item.path);
            dropped << item;
        }
    }

    const DroppedFileRouting::Content content = DroppedFileRouting::classify(urls);
    if (urls.size() != 1)
        check(content == DroppedFileRouting::Content::rejected(DroppedFileRejection::of(Kind::MultipleFiles)));
    else
        checkClassified(urls.first(), content);
    if (content.rejection)
        checkRejection(*content.rejection);
    for (const QUrl &url : urls)
        checkClassified(url, DroppedFileRouting::classify({url}));

    QStringList paths;
    for (const QUrl &url : urls)
        paths << url.toLocalFile();
    check(shellWords(LocalPaneUploadStager::quotedInput(urls)) == paths);

    if (onlyItems && !urls.isEmpty())
        stage(urls, dropped, paneId, staging);
    expire(paneId, staging, folderNames);
    return 0;
}
