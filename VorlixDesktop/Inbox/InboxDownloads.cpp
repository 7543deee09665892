/*
 * Keeps received files in a private per-user folder and judges whether opening one could run code.
 * A write prunes old entries, reduces the token and the file name to plain names, checks each
 * folder level, then writes through a temporary file that replaces the target on commit. Failures
 * come back as text instead of exceptions. The folder path is the only state held by the object,
 * so the rest is read from disk on each call.
 */
#include "InboxDownloads.h"

#include <Platform/XdgPaths.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

QString InboxDownloads::defaultFolder()
{
    return XdgPaths::cacheHome() + QStringLiteral("/vorlix/inbox-files");
}

// Cleaning drops a trailing slash. write() needs that: for "/c/vorlix/inbox-files/" absolutePath()
// would give the folder itself instead of its parent "/c/vorlix".
InboxDownloads::InboxDownloads(QString folder) : m_folder(QDir::cleanPath(std::move(folder))) {}

std::optional<QString> InboxDownloads::safeName(const QString &name)
{
    // Both separators count, whichever comes last: "a/b\c.txt" gives "c.txt". With neither, -1 + 1
    // = 0 keeps the whole name.
    QString last = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    QString clean;
    clean.reserve(last.size());
    for (QChar c : last) {
        // Format characters include the invisible direction overrides, which can make a name
        // display with a different ending than it has.
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format && c != QChar(0))
            clean.append(c);
    }
    clean = clean.trimmed();
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        return std::nullopt;
    // A leading dot would hide the entry (and keep it from ever being pruned).
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    // "..." passes the check above, but the loop then strips it to nothing.
    if (clean.isEmpty())
        return std::nullopt;
    // Within common file-system limits (255 bytes), the extension kept.
    while (clean.toUtf8().size() > 255) {
        // One character goes per turn, taken from just before a short extension. 300 letters "a"
        // plus ".pdf" are 304 bytes, so 49 turns leave 251 letters plus ".pdf". An ending of 16 or
        // more characters, dot included, is not treated as an extension, and the cut comes off the
        // end.
        const qsizetype dot = clean.lastIndexOf(QLatin1Char('.'));
        const qsizetype cut = dot > 0 && clean.size() - dot < 16 ? dot - 1 : clean.size() - 1;
        clean.remove(cut, 1);
    }
    return clean;
}

// Returns the problem as text, so an empty result means success.
std::optional<QString> InboxDownloads::ensurePrivate(const QString &path) const
{
    if (!QDir().mkpath(path))
        return QStringLiteral("cannot create ") + path;
    struct stat info {};
    // lstat does not follow links, so a symbolic link in the folder's place fails S_ISDIR even
    // when it points to a real folder.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::getuid())
        return QStringLiteral("the download folder is not a private folder: ") + path;
    if ((info.st_mode & 0777) != 0700 && ::chmod(QFile::encodeName(path).constData(), 0700) != 0)
        return QStringLiteral("cannot make the download folder private: ") + path;
    return std::nullopt;
}

InboxDownloads::Written InboxDownloads::write(const QString &token, const QString &name, const QByteArray &data,
                                              const QDateTime &now) const
{
    // Runs before the names are checked, so old entries go even when this write is refused.
    prune(now);
    const auto folderName = safeName(token);
    const auto fileName = safeName(name);
    if (!folderName || !fileName)
        return {{}, QStringLiteral("the relay sent no usable file name")};
    // Each level is the user's own 0700 folder (the cache's "vorlix" too).
    const QString parent = QFileInfo(m_folder).absolutePath();
    // Outermost first, so a parent is checked before anything is created inside it.
    for (const QString &level : {parent, m_folder, m_folder + QLatin1Char('/') + *folderName}) {
        if (const auto problem = ensurePrivate(level))
            return {{}, *problem};
    }
    const QString path = m_folder + QLatin1Char('/') + *folderName + QLatin1Char('/') + *fileName;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {{}, file.errorString()};
    // Read and write for the user only, never executable.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write and the error value -1 both differ from the size. Cancelling discards the
    // temporary file and leaves an earlier copy as it was.
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return {{}, file.errorString()};
    }
    if (!file.commit())
        return {{}, file.errorString()};
    // The result is ignored: the file is already in place, and the write still counts as done.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return {path, {}};
}

void InboxDownloads::prune(const QDateTime &now) const
{
    // 7 days of 86400 s. An entry exactly that old is kept, since only times before the cutoff go
    // on to removal.
    const QDateTime cutoff = now.addSecs(-604800);
    QDir folder(m_folder);
    if (!folder.exists())
        return;
    const QFileInfoList entries = folder.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QDateTime modified = entry.lastModified();
        if (!modified.isValid() || modified >= cutoff)
            continue;
        // isDir() follows links. Without the link test, a link to a folder would have that
        // folder's contents deleted; this way only the link goes.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

// Tries name, content and type in turn, and the first match decides.
bool InboxDownloads::runsCode(const QString &path, const QString &mimeType)
{
    static const QStringList extensions{
        QStringLiteral("desktop"),  QStringLiteral("sh"),     QStringLiteral("bash"),   QStringLiteral("zsh"),
        QStringLiteral("fish"),     QStringLiteral("csh"),    QStringLiteral("ksh"),    QStringLiteral("command"),
        QStringLiteral("py"),       QStringLiteral("pyw"),    QStringLiteral("pl"),     QStringLiteral("rb"),
        QStringLiteral("php"),      QStringLiteral("js"),     QStringLiteral("mjs"),    QStringLiteral("run"),
        QStringLiteral("bin"),      QStringLiteral("appimage"), QStringLiteral("exe"),  QStringLiteral("msi"),
        QStringLiteral("bat"),      QStringLiteral("cmd"),    QStringLiteral("jar"),    QStringLiteral("deb"),
        QStringLiteral("rpm"),      QStringLiteral("flatpakref"), QStringLiteral("snap"), QStringLiteral("so"),
        QStringLiteral("elf"),      QStringLiteral("out"),    QStringLiteral("ps1"),    QStringLiteral("vbs"),
        QStringLiteral("x86_64"),   QStringLiteral("apk")};
    const QFileInfo info(path);
    // Only the part after the last dot counts, in any case: "setup.tar.SH" is tested as "sh".
    if (extensions.contains(info.suffix().toLower()))
        return true;
    // Stays empty when the file can't be opened; the answer then rests on the name and the given
    // type.
    QByteArray head;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        head = file.read(512);
    // The ELF literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape. The launcher header is searched for anywhere in the head, as comment lines may
    // precede it.
    if (head.startsWith("#!") || head.startsWith("\x7f" "ELF") || head.startsWith("MZ")
        || head.contains("[Desktop Entry]"))
        return true;
    static const QStringList executableTypes{
        QStringLiteral("application/x-executable"), QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-desktop"), QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/x-java-archive"), QStringLiteral("application/vnd.debian.binary-package"),
        QStringLiteral("application/x-rpm"), QStringLiteral("application/vnd.microsoft.portable-executable")};
    QMimeDatabase mimes;
    const auto isExecutable = [&](const QMimeType &type) {
        if (!type.isValid())
            return false;
        for (const QString &name : executableTypes) {
            // inherits() also matches types derived from a listed one, so the list need not name
            // them.
            if (type.inherits(name))
                return true;
        }
        return false;
    };
    if (isExecutable(mimes.mimeTypeForFileNameAndData(path, head)))
        return true;
    // Drops parameters: "Application/X-RPM; a=b" becomes "application/x-rpm". The given type can
    // only add a yes; it never overrides an earlier match.
    const QString given = mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return !given.isEmpty() && isExecutable(mimes.mimeTypeForName(given));
}
