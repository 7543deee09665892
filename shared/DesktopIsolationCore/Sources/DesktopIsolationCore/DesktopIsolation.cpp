/*
 * Works out whether the desktop app runs isolated from the user's real account and, if so, which
 * folders, service label and environment it uses instead. current() builds a Context from
 * environment variables and caches it; paths, preferences and child processes take their places
 * from that Context. The cache, the forced test context and the open preference stores share one
 * IsolationState behind one mutex. Without isolation, the production preferences and an unchanged
 * child environment are used.
 */
#include "DesktopIsolation.h"
#include "DesktopIsolationState.h"
#include "UserDefaults.h"
#include "VorlixIdentity.h"

#include <Platform/AtomicFileWriter.h>
#include <Platform/XdgPaths.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DesktopIsolation {

// One instance for the whole process, built on the first call. It is handed out unlocked, so hold
// its mutex while touching the fields.
IsolationState &state()
{
    static IsolationState s;
    return s;
}

namespace {

QString resolvedOnDisk(const QString &path)
{
    // Empty for a path that does not exist; such a path is then compared by its text.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

QString uidText()
{
    return QString::number(::getuid());
}

} // namespace

QString Context::launchAgentsDirectory() const
{
    return accountHome + QStringLiteral("/.config/systemd/user");
}

// With no launchLabel, as context() leaves it for a home inside the production one, the production
// label names the unit, but the folder still hangs off accountHome.
QString Context::daemonPlistPath() const
{
    // The unit is named after the instance's own label, as the daemon's tool writes it.
    const QString label = launchLabel.value_or(QLatin1String(productionLaunchLabel));
    return launchAgentsDirectory() + QLatin1Char('/') + label + QStringLiteral(".service");
}

// Carries no extension; defaults() appends .ini to get the real file.
QString Context::defaultsSuitePath() const
{
    return stateDirectory + QStringLiteral("/preferences");
}

QString Context::deviceIDPath() const
{
    return stateDirectory + QStringLiteral("/device-id");
}

// Works on the text alone, so the path need not exist and links are not followed. "/a/./b/../c"
// becomes "/a/c", "x" under "/w" becomes "/w/x", and an empty path gives the current directory.
QString lexicallyNormalized(const QString &path, const QString &currentDirectory)
{
    QString full = path;
    if (!full.startsWith(QLatin1Char('/'))) {
        const QString cwd = currentDirectory.isEmpty() ? QDir::currentPath() : currentDirectory;
        full = cwd + QLatin1Char('/') + path;
    }
    QStringList kept;
    for (const QString &part : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // A ".." at the root is dropped, so "/../a" becomes "/a".
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(part);
    }
    return QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

bool isSameOrInside(const QString &a, const QString &b)
{
    const QString cwd = QDir::currentPath();
    const QString ra = resolvedOnDisk(lexicallyNormalized(a, cwd));
    const QString rb = resolvedOnDisk(lexicallyNormalized(b, cwd));
    if (ra == rb)
        return true;
    // The slash keeps "/h/.vorlix2" from counting as inside "/h/.vorlix". The root already ends in
    // one.
    const QString prefix = rb.endsWith(QLatin1Char('/')) ? rb : rb + QLatin1Char('/');
    return ra.startsWith(prefix);
}

QString scopedLaunchLabel(const QString &vorlixHome, const QString &processHome)
{
    const QString cwd = QDir::currentPath();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(lexicallyNormalized(vorlixHome, cwd).toUtf8());
    // A zero byte cannot occur in a path, so it marks the border: without it "/a" with "/b/c"
    // would hash the same as "/a/b" with "/c".
    hash.addData(QByteArray(1, '\0'));
    hash.addData(lexicallyNormalized(processHome, cwd).toUtf8());
    const QString hex = QString::fromLatin1(hash.result().toHex());
    return QLatin1String(testLabelPrefix) + hex.left(12);
}

// Asks the account database and not HOME, so context() can tell when HOME has been redirected. It
// tries the real user id, then the login name, then falls back to the app's own home.
QString passwdHomeDirectory()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    QByteArray buffer(size, Qt::Uninitialized);
    passwd entry{};
    passwd *found = nullptr;
    // A return of 0 with a null result means no such entry, so both are tested. The strings point
    // into buffer and are copied out before it goes away.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found
        && found->pw_dir && found->pw_dir[0])
        return QString::fromLocal8Bit(found->pw_dir);
    if (const char *login = ::getlogin()) {
        if (::getpwnam_r(login, &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found
            && found->pw_dir && found->pw_dir[0])
            return QString::fromLocal8Bit(found->pw_dir);
    }
    return appHomeDirectory();
}

QString appHomeDirectory()
{
    return VorlixIdentity::userHome();
}

// Gives a Context only when the flag is exactly "1". The steps build on each other: the state
// folder must be final before accountHome, and accountHome before the launch label that hashes it.
std::optional<Context> context(const QProcessEnvironment &env, const QString &appHome, const QString &passwdHome)
{
    if (!env.contains(QLatin1String(flagKey)) || env.value(QLatin1String(flagKey)) != QLatin1String("1"))
        return std::nullopt;
    std::optional<QString> explicitHome;
    // The first name with a non-empty value wins; an empty variable counts as unset.
    for (const char *name : {"VORLIX_HOME", "MOSSY_LANTERN_HOME"}) {
        const QString value = env.value(QLatin1String(name));
        if (!value.isEmpty()) {
            explicitHome = value;
            break;
        }
    }
    const QString cwd = QDir::currentPath();
    const QString a = lexicallyNormalized(appHome, cwd);
    const QString w = lexicallyNormalized(passwdHome, cwd);
    const bool sameHome = resolvedOnDisk(a) == resolvedOnDisk(w);
    const QString vorlixHome = explicitHome ? lexicallyNormalized(*explicitHome, cwd)
                                            : lexicallyNormalized(a + QStringLiteral("/.vorlix"), cwd);
    const bool insideProduction = isSameOrInside(vorlixHome, w + QStringLiteral("/.vorlix"));
    // Cuts the prefix off and keeps the 12 hex digits; sizeof counts the array's ending zero,
    // hence the minus one. This digest uses the passwd home, while launchLabel below uses
    // accountHome, so the two can differ.
    const QString suffix = scopedLaunchLabel(vorlixHome, w).mid(int(sizeof(testLabelPrefix) - 1));

    Context c;
    c.vorlixHome = vorlixHome;
    // A home inside the production one gets its state under /tmp, so the default state folder is
    // not created among production data.
    c.stateDirectory = insideProduction
        ? QStringLiteral("/tmp/vorlix-desktop-quarantine-") + uidText() + QLatin1Char('-') + suffix
        : vorlixHome + QStringLiteral("/desktop-isolated");
    // A launcher (./run, the test fixtures) may name the state folder itself.
    if (const QString chosen = env.value(QLatin1String(stateDirectoryKey)); !chosen.isEmpty())
        c.stateDirectory = lexicallyNormalized(chosen, cwd);
    // If the app still has the real home, it gets a private one below the state folder. A home
    // that already differs is used as it is.
    c.accountHome = sameHome ? c.stateDirectory + QStringLiteral("/account-home") : a;
    if (!insideProduction)
        c.launchLabel = scopedLaunchLabel(vorlixHome, c.accountHome);
    c.tmuxSocketDirectory = QStringLiteral("/tmp/vorlix-iso-") + uidText() + QLatin1Char('-') + suffix;
    c.sealed = !sameHome;
    return c;
}

std::optional<Context> current()
{
    IsolationState &s = state();
    {
        // The block gives the lock back before it is taken again below.
        std::lock_guard lock(s.mutex);
        if (s.forced)
            return *s.forced;
    }
    if (qgetenv(flagKey) != QByteArrayLiteral("1") || !qEnvironmentVariableIsSet(flagKey))
        return std::nullopt;
    const QString home = qEnvironmentVariable("VORLIX_HOME");
    const QString mossy = qEnvironmentVariable("MOSSY_LANTERN_HOME");
    const QString stateDir = qEnvironmentVariable(stateDirectoryKey);
    // The zero separators keep "ab" with "" apart from "a" with "b". Only these three values are
    // in the key, so a later change of HOME or of the working directory does not rebuild the
    // Context.
    const QString key = home + QChar(u'\0') + mossy + QChar(u'\0') + stateDir;

    std::lock_guard lock(s.mutex);
    if (s.cachedKey == key && s.cachedContext)
        return s.cachedContext;
    QProcessEnvironment env;
    env.insert(QLatin1String(flagKey), QStringLiteral("1"));
    // Inserted even when empty, since context() treats an empty home as unset.
    env.insert(QStringLiteral("VORLIX_HOME"), home);
    env.insert(QStringLiteral("MOSSY_LANTERN_HOME"), mossy);
    if (!stateDir.isEmpty())
        env.insert(QLatin1String(stateDirectoryKey), stateDir);
    s.cachedKey = key;
    s.cachedContext = context(env, appHomeDirectory(), passwdHomeDirectory());
    return s.cachedContext;
}

bool isIsolated()
{
    return current().has_value();
}

void setContextForTesting(const std::optional<Context> &forced)
{
    IsolationState &s = state();
    std::lock_guard lock(s.mutex);
    s.forced = forced;
    // The next defaults() call has to choose its store again; the old one is not deleted, because
    // references to it may be held.
    s.cachedDefaults = nullptr;
}

void clearContextForTesting()
{
    IsolationState &s = state();
    std::lock_guard lock(s.mutex);
    s.forced.reset();
    s.cachedDefaults = nullptr;
}

bool ensurePrivateFolder(const QString &path)
{
    // cleanPath also drops a final slash, with which lstat would follow a link instead of seeing
    // it.
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    if (native.isEmpty())
        return false;
    // Missing parents are created 0700 as well.
    AtomicFileWriter::ensureFolder(QString::fromLocal8Bit(native), 0700);
    struct stat st{};
    // lstat looks at the entry itself, so a symlink is refused even if it leads to a folder, as is
    // a folder owned by another user.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 07777) != 0700)
        ::chmod(native.constData(), 0700);
    return true;
}

QString productionDefaultsPath()
{
    return XdgPaths::configHome() + QStringLiteral("/VorlixDesktop/preferences.ini");
}

UserDefaults &defaults()
{
    // Called before locking here, because current() takes the same mutex.
    const std::optional<Context> c = current();
    IsolationState &s = state();
    if (!c) {
        std::lock_guard lock(s.mutex);
        // Opened once; the production store does not move within a run.
        if (!s.productionDefaults)
            s.productionDefaults = new UserDefaults(productionDefaultsPath());
        return *s.productionDefaults;
    }
    const QString path = c->defaultsSuitePath() + QStringLiteral(".ini");
    std::lock_guard lock(s.mutex);
    // Compared by path, so a changed state folder leads to a new store.
    if (s.cachedDefaults && s.cachedDefaults->filePath() == path)
        return *s.cachedDefaults;
    QString why;
    const bool folderOk = ensurePrivateFolder(c->stateDirectory);
    // Stores handed out earlier stay valid: references to them may be held.
    auto *store = new UserDefaults(path);
    // Ends the process instead of falling back to the production store, which would mix isolated
    // settings into the user's own.
    if (!folderOk || !store->isUsable(&why)) {
        const QByteArray message = QStringLiteral("[desktop-isolation] cannot open the isolated preferences store at %1%2\n")
                                       .arg(c->defaultsSuitePath(), why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'))
                                       .toUtf8();
        std::fputs(message.constData(), stderr);
        std::fflush(stderr);
        qFatal("%s", message.constData());
    }
    s.openedStores.push_back(store);
    s.cachedDefaults = store;
    return *store;
}

EnvironmentPlan environmentPlan(const Context &c)
{
    EnvironmentPlan plan;
    plan.set.insert(QStringLiteral("HOME"), c.accountHome);
    plan.set.insert(QStringLiteral("TMUX_TMPDIR"), c.tmuxSocketDirectory);
    plan.set.insert(QStringLiteral("VORLIX_CLI_LINK_DIRS"), c.stateDirectory + QStringLiteral("/cli-links"));
    // Only an instance with its own label gets the homes set here; one inside the production home
    // has no label.
    if (c.launchLabel) {
        plan.set.insert(QStringLiteral("VORLIX_HOME"), c.vorlixHome);
        plan.set.insert(QStringLiteral("MOSSY_LANTERN_HOME"), c.vorlixHome);
        plan.set.insert(QStringLiteral("VORLIX_HOME_INTENTIONAL"), QStringLiteral("1"));
    }
    // TMUX names the socket of the surrounding server and takes precedence over TMUX_TMPDIR, so it
    // must go for the private folder to be used.
    plan.unset = QStringList{QStringLiteral("TMUX"), QStringLiteral("TMUX_PANE")} + ambientProductionEnvKeys;
    return plan;
}

QProcessEnvironment childEnvironment(const QProcessEnvironment &base)
{
    const std::optional<Context> c = current();
    if (!c)
        return base;
    const EnvironmentPlan plan = environmentPlan(*c);
    QProcessEnvironment result = base;
    // Removal comes first, so a name in both lists ends up with the isolated value.
    for (const QString &name : plan.unset)
        result.remove(name);
    for (const QString &name : plan.set.keys())
        result.insert(name, plan.set.value(name));
    return result;
}

// Gives the same folder that environmentPlan() puts in HOME, so both ways of finding the home
// agree.
QString childHome(const QString &appHome)
{
    const std::optional<Context> c = current();
    return c ? c->accountHome : appHome;
}

} // namespace DesktopIsolation
