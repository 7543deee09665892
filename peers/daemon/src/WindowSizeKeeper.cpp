/*
 * Remembers which window-size option a window had before the daemon sized it, and puts it back
 * once nothing needs the window any more. keep() records a window on first use; its attach count
 * and held flag then say who still needs it, and giveBack() restores the option and drops the
 * record. The records are mirrored in a file, from which restoreLeftovers() repairs windows that
 * an earlier run left behind. That call belongs before the first attach or hold, since it ends by
 * deleting the file. Windows of the daemon's own server are not recorded.
 */
#include "WindowSizeKeeper.h"

#include "DaemonLog.h"
#include "SmallFileReader.h"
#include "StdText.h"
#include "TmuxSource.h"

#include <Platform/AtomicFileWriter.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QFile>
#include <QFileInfo>

#include <chrono>

namespace {

const QString kOption = QStringLiteral("window-size");
const QString kManual = QStringLiteral("manual");
// A server of the user's that does not answer within this is left as it is.
constexpr std::chrono::seconds kAnswerLimit{2};

// Applied to tmux's answer and to the record file alike, so no other text is passed to set-option
// as a value.
bool isOptionValue(const QString &value)
{
    return value == QLatin1String("largest") || value == QLatin1String("smallest") || value == kManual
        || value == QLatin1String("latest");
}

// The window's own value of the option: empty text when it has none; none when it cannot be read.
std::optional<QString> ownValue(const TmuxClient &tmux, const QString &target)
{
    const auto r = tmux.run({QStringLiteral("show-options"), QStringLiteral("-w"), QStringLiteral("-v"), QStringLiteral("-t"),
                             target, kOption},
                            kAnswerLimit);
    if (!r.ok)
        return std::nullopt;
    // Without the trim, the newline tmux prints would make "manual" differ from kManual.
    return QString::fromUtf8(r.output).trimmed();
}

} // namespace

WindowSizeKeeper::WindowSizeKeeper(QString tmuxBinary, QString ownSocket, QString recordFile, ProcessRunner &runner)
    : m_binary(std::move(tmuxBinary)), m_ownSocket(std::move(ownSocket)), m_file(std::move(recordFile)), m_runner(runner)
{
}

// The lock spans the call into the keeper, so end() cannot run between the count going up and
// m_window being set. A Use remembers one window, so it is meant for one begin().
bool WindowSizeKeeper::Use::begin(const TmuxClient &tmux, const QString &paneId)
{
    QMutexLocker lock(&m_mutex);
    // When end() came first, nothing may be counted any more, as no later end() would take it
    // back.
    if (m_ended)
        return false;
    const std::optional<QString> window = m_keeper->attachBegan(tmux, paneId);
    // An empty id means the own server: the attach may go on, but end() has nothing to give back.
    if (window && !window->isEmpty())
        m_window = std::pair{tmux.socketPath(), *window};
    return window.has_value();
}

void WindowSizeKeeper::Use::end()
{
    QMutexLocker lock(&m_mutex);
    // The exchange marks the use as ended even when nothing began, and makes a second end() do
    // nothing, so the count drops once.
    if (std::exchange(m_ended, true) || !m_window)
        return;
    m_keeper->attachEnded(m_window->first, m_window->second);
}

// Returns the window id, empty text for the own server, or none when the window could not be
// recorded; the last makes begin() return false.
std::optional<QString> WindowSizeKeeper::attachBegan(const TmuxClient &tmux, const QString &paneId)
{
    if (isOwnServer(tmux))
        return QString();
    QMutexLocker lock(&m_mutex);
    const std::optional<Key> key = keep(tmux, paneId);
    if (!key)
        return std::nullopt;
    ++m_windows[*key].attaches;
    return key->windowId;
}

void WindowSizeKeeper::attachEnded(const QString &socket, const QString &windowId)
{
    QMutexLocker lock(&m_mutex);
    const Key key{socket, windowId};
    const auto it = m_windows.find(key);
    // releaseAll() may have removed the record already; an attach that ends after it has nothing
    // left to do.
    if (it == m_windows.end())
        return;
    // With two attaches the first end leaves 1 and keeps the record; the second leaves 0 and gives
    // the option back, unless a held width still needs it.
    if (--it->attaches <= 0 && !it->held)
        giveBack(key);
}

TmuxClient::Result WindowSizeKeeper::holdWidth(const TmuxClient &tmux, const QString &paneId, const QStringList &resize)
{
    if (isOwnServer(tmux))
        return tmux.run(resize);
    QMutexLocker lock(&m_mutex);
    // The option has to be read before the resize: tmux's resize-window sets window-size to
    // manual, which would then be recorded as the window's own value.
    const std::optional<Key> key = keep(tmux, paneId);
    if (!key)
        return {false, {}, QStringLiteral("the window's size option could not be read")};
    // Stays set even when the resize fails; handBack(), serverLeft() or releaseAll() ends it.
    m_windows[*key].held = true;
    return tmux.run(resize);
}

TmuxClient::Result WindowSizeKeeper::handBack(const TmuxClient &tmux, const QString &paneId)
{
    // Nothing is recorded for the own server, so the option is just unset and the window follows
    // the inherited value again.
    if (isOwnServer(tmux))
        return tmux.run({QStringLiteral("set-option"), QStringLiteral("-w"), QStringLiteral("-u"), QStringLiteral("-t"),
                         paneId, kOption});
    QString error;
    const auto window = tmux.paneFormat(paneId, QStringLiteral("#{window_id}"), &error);
    if (!window)
        return {false, {}, error};
    QMutexLocker lock(&m_mutex);
    const Key key{tmux.socketPath(), *window};
    const auto it = m_windows.find(key);
    // A window without a record was never changed here, so there is nothing to undo and the call
    // succeeds.
    if (it == m_windows.end())
        return {true, {}, {}};
    it->held = false;
    // Attaches still open may size the window again: what it had stays kept until they end.
    if (it->attaches > 0)
        restore(tmux, key.windowId, it->own);
    else
        giveBack(key);
    // Reports success even when tmux refused the old value; restore() only logs that.
    return {true, {}, {}};
}

void WindowSizeKeeper::serverLeft(const QString &socket)
{
    QMutexLocker lock(&m_mutex);
    // A copy of the keys, because giveBack() erases from m_windows during the loop.
    const QList<Key> keys = m_windows.keys();
    for (const Key &key : keys) {
        if (key.socket != socket)
            continue;
        Window &window = m_windows[key];
        window.held = false;
        // With attaches still open only the hold is dropped; the last attachEnded() gives the
        // option back.
        if (window.attaches <= 0)
            giveBack(key);
    }
}

void WindowSizeKeeper::releaseAll()
{
    // Gives back every window whatever its attaches and holds. Setting m_stopped under the same
    // lock means keep() cannot record a new one afterwards.
    QMutexLocker lock(&m_mutex);
    const QList<Key> keys = m_windows.keys();
    for (const Key &key : keys)
        giveBack(key);
    m_stopped = true;
}

void WindowSizeKeeper::restoreLeftovers()
{
    QMutexLocker lock(&m_mutex);
    const SmallFileReader::Result read = SmallFileReader::read(m_file, 256 * 1024);
    // The normal case after a run that gave everything back, since save() removes the file when no
    // record is left.
    if (read.kind == SmallFileReader::Result::Kind::Missing)
        return;
    if (const auto object = read.ok() ? JsonReader::parseObject(read.bytes) : std::nullopt) {
        JsonReader reader(*object, JsonReader::Mode::Lenient);
        const auto windows = reader.optionalList<std::pair<Key, std::optional<QString>>>(
            "windows", [](JsonReader &r) -> std::optional<std::pair<Key, std::optional<QString>>> {
                const QString socket = r.requiredString("socket");
                const QString windowId = r.requiredString("window");
                const std::optional<QString> own = r.optionalString("windowSize");
                // The file's text ends up in tmux arguments, so an entry needs a window id of "@"
                // and digits and, if it has a value, one of the four known ones.
                if (!r.ok() || !TmuxClient::isWindowId(windowId) || (own && !isOptionValue(*own)))
                    return std::nullopt;
                return std::pair{Key{socket, windowId}, own};
            });
        for (const auto &[key, own] : windows.value_or(std::vector<std::pair<Key, std::optional<QString>>>{})) {
            if (const std::optional<TmuxClient> tmux = clientOf(key.socket))
                restore(*tmux, key.windowId, own);
        }
    } else {
        DaemonLog::line(QStringLiteral("the kept window sizes were not read: %1")
                            .arg(read.ok() ? QStringLiteral("not a record") : read.error));
    }
    // Removed whatever happened above, so a window that could not be restored is not tried again
    // at the next start.
    QFile::remove(m_file);
}

// The caller holds m_mutex.
std::optional<WindowSizeKeeper::Key> WindowSizeKeeper::keep(const TmuxClient &tmux, const QString &paneId)
{
    const auto window = tmux.paneFormat(paneId, QStringLiteral("#{window_id}"));
    if (!window || !TmuxClient::isWindowId(*window))
        return std::nullopt;
    const Key key{tmux.socketPath(), *window};
    // The first recorded value stands. Asking tmux again could return the "manual" that a resize
    // has set since.
    if (m_windows.contains(key))
        return key;
    if (m_stopped)
        return std::nullopt;
    const std::optional<QString> own = ownValue(tmux, key.windowId);
    // An unknown value is refused, because restoreLeftovers() would not accept it back from the
    // file.
    if (!own || (!own->isEmpty() && !isOptionValue(*own)))
        return std::nullopt;
    m_windows.insert(key, Window{own->isEmpty() ? std::nullopt : own, 0, false});
    // Written before the caller changes the window, so a crash right after the resize still leaves
    // the old value on disk.
    save();
    return key;
}

// The caller holds m_mutex. The record goes even when the server cannot be reached or refuses the
// value, so there is one attempt.
void WindowSizeKeeper::giveBack(const Key &key)
{
    const auto it = m_windows.constFind(key);
    if (it == m_windows.constEnd())
        return;
    if (const std::optional<TmuxClient> tmux = clientOf(key.socket))
        restore(*tmux, key.windowId, it->own);
    m_windows.erase(it);
    save();
}

std::optional<TmuxClient> WindowSizeKeeper::clientOf(const QString &socket) const
{
    // A server that is gone, or a socket that is no longer the user's, is never reached.
    if (socket == m_ownSocket || !QFileInfo(socket).isAbsolute() || !QFileInfo::exists(socket)
        || !TmuxSource::socketProblem(socket).isEmpty())
        return std::nullopt;
    return TmuxClient(m_binary, socket, m_runner);
}

void WindowSizeKeeper::restore(const TmuxClient &tmux, const QString &windowId, const std::optional<QString> &own)
{
    // A window that is gone, or whose option the user has set since, is left as it is.
    if (ownValue(tmux, windowId) != kManual || own == kManual)
        return;
    // For window @1 without a value of its own this becomes "set-option -w -u -t @1 window-size";
    // with "largest" it is "set-option -w -t @1 window-size largest".
    QStringList args{QStringLiteral("set-option"), QStringLiteral("-w")};
    if (!own)
        args << QStringLiteral("-u");
    args << QStringLiteral("-t") << windowId << kOption;
    if (own)
        args << *own;
    if (const auto r = tmux.run(args, kAnswerLimit); !r.ok)
        DaemonLog::line(QStringLiteral("window %1 did not get its size option back: %2").arg(windowId, r.error));
}

// Rewrites the whole record from m_windows, so the caller holds m_mutex and calls it after each
// insert or erase.
void WindowSizeKeeper::save()
{
    if (m_windows.isEmpty()) {
        QFile::remove(m_file);
        return;
    }
    nlohmann::json windows = nlohmann::json::array();
    // A null "windowSize" stands for a window that had no value of its own.
    for (auto it = m_windows.constBegin(); it != m_windows.constEnd(); ++it)
        windows.push_back({{"socket", stdText(it.key().socket)},
                           {"window", stdText(it.key().windowId)},
                           {"windowSize", it->own ? nlohmann::json(stdText(*it->own)) : nlohmann::json()}});
    const nlohmann::json file{{"windows", windows}};
    if (auto written = AtomicFileWriter::write(m_file, QByteArray::fromStdString(file.dump()) + '\n', 0600, 0700); !written)
        DaemonLog::line(QStringLiteral("the window sizes to give back were not kept: %1").arg(written.errorText));
}
