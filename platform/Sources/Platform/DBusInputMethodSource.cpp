/*
 * Keeps the last known answers of Fcitx5 and IBus and derives from them whether text is being
 * composed and under which id. The constructor subscribes to the change signals, looks for the
 * separate IBus bus and sends the first questions through refresh(). Replies and signals all end
 * in setFcitx() or setIBus(), which store the value and emit changed() only when the visible
 * result differs. Replies arrive through the event loop, so until then isInputMethod() is false
 * and sourceId() is "?".
 */
#include "DBusInputMethodSource.h"

#include "OutsideFileReader.h"
#include "XdgPaths.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QPointer>

namespace {

const QString fcitxService = QStringLiteral("org.fcitx.Fcitx5");
const QString fcitxPath = QStringLiteral("/controller");
const QString fcitxInterface = QStringLiteral("org.fcitx.Fcitx.Controller1");
const QString ibusService = QStringLiteral("org.freedesktop.IBus");
const QString ibusPath = QStringLiteral("/org/freedesktop/IBus");
const QString ibusInterface = QStringLiteral("org.freedesktop.IBus");
// Qt registers the connection under this name, and the destructor needs the same name to drop it.
const QString ibusConnectionName = QStringLiteral("vorlix-ibus");
constexpr int callTimeoutMs = 1000;
constexpr int fcitxActive = 2;

// The engine name inside IBus's serialised IBusEngineDesc: (s a{sv} s ...), name third.
std::optional<QString> engineNameOf(const QVariant &value)
{
    QVariant v = value;
    // The description may be wrapped in further variants. At most three layers are taken off, so
    // the loop is bounded whatever the reply contains.
    for (int depth = 0; depth < 3 && v.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        v = v.value<QDBusVariant>().variant();
    // Qt leaves a structure it has no registered type for as a QDBusArgument, so a value of
    // another type can't be an engine description.
    if (v.userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = v.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::StructureType)
        return std::nullopt;
    QString typeName;
    QString name;
    argument.beginStructure();
    argument >> typeName;
    // A QDBusArgument is read strictly in order, so the map has to be walked to its end, entry by
    // entry, before the name after it can be reached.
    if (argument.currentType() == QDBusArgument::MapType) {
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            QString key;
            QDBusVariant ignored;
            argument >> key >> ignored;
            argument.endMapEntry();
        }
        argument.endMap();
    }
    // From ("IBusEngineDesc", {}, "libpinyin", ...) this reads "libpinyin". The fields after it
    // are not needed and stay unread.
    argument >> name;
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

} // namespace

DBusInputMethodSource::DBusInputMethodSource(QDBusConnection sessionBus, QObject *parent)
    : InputMethodSource(parent), m_session(std::move(sessionBus))
{
    if (m_session.isConnected()) {
        // Newer Fcitx5 announces switches; older ones are asked again on refresh.
        m_session.connect(fcitxService, fcitxPath, fcitxInterface, QStringLiteral("InputContextSwitchInputMethod"),
                          this, SLOT(onFcitxChanged()));
    }
    // Without an address, or when the connection fails, m_ibus stays empty and askIBus() returns
    // at once.
    const QString address = ibusAddress();
    if (!address.isEmpty()) {
        QDBusConnection ibus = QDBusConnection::connectToBus(address, ibusConnectionName);
        if (ibus.isConnected()) {
            ibus.connect(ibusService, ibusPath, ibusInterface, QStringLiteral("GlobalEngineChanged"), this,
                         SLOT(onIBusEngineChanged(QString)));
            m_ibus = ibus;
        }
    }
    refresh();
}

DBusInputMethodSource::~DBusInputMethodSource()
{
    // Qt keeps a named connection open on its own account, so destroying the member alone would
    // not close it.
    if (m_ibus)
        QDBusConnection::disconnectFromBus(ibusConnectionName);
}

bool DBusInputMethodSource::isInputMethod() const
{
    // Either framework is enough for a yes. When Fcitx5 is idle or on a plain layout, the IBus
    // engine still decides.
    if (m_fcitx && isComposingFcitxMethod(m_fcitx->first, m_fcitx->second))
        return true;
    return m_ibusEngine && isComposingIBusEngine(*m_ibusEngine);
}

QString DBusInputMethodSource::sourceId() const
{
    // A method name from Fcitx5 comes first, whether or not it is active; the IBus engine is used
    // only when there is none.
    if (m_fcitx && !m_fcitx->first.isEmpty())
        return m_fcitx->first;
    if (m_ibusEngine)
        return *m_ibusEngine;
    return QStringLiteral("?");
}

void DBusInputMethodSource::refresh()
{
    askFcitx();
    askIBus();
}

bool DBusInputMethodSource::isComposingIBusEngine(const QString &engine)
{
    // "xkb:us::eng" gives false, "libpinyin" true and an empty name false.
    return !engine.isEmpty() && !engine.startsWith(QLatin1String("xkb:"));
}

bool DBusInputMethodSource::isComposingFcitxMethod(const QString &method, int state)
{
    // Both parts must fit: "pinyin" in state 2 gives true, "pinyin" in state 1 false, and
    // "keyboard-us" in state 2 false.
    return state == fcitxActive && !method.isEmpty() && !method.startsWith(QLatin1String("keyboard-"));
}

QString DBusInputMethodSource::ibusAddress()
{
    const QString fromEnvironment = qEnvironmentVariable("IBUS_ADDRESS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const OutsideFileReader::Result machineId = OutsideFileReader::readNow(QStringLiteral("/etc/machine-id"), 256);
    if (!machineId.ok())
        return {};
    // The id becomes part of a file name, so the newline at the end of the machine-id file has to
    // go.
    const QString id = QString::fromLatin1(machineId.bytes).trimmed();
    QString host = QStringLiteral("unix");
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    } else {
        // ":0.0" keeps the host "unix" and gives display "0", while "pc:1.0" gives "pc" and "1".
        // The screen number after the dot is dropped because it is not part of the file's name.
        const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
        if (colon > 0)
            host = display.left(colon);
        display = display.mid(colon + 1).section(QLatin1Char('.'), 0, 0);
    }
    const OutsideFileReader::Result file = OutsideFileReader::readNow(
        XdgPaths::configHome() + QStringLiteral("/ibus/bus/") + id + QLatin1Char('-') + host + QLatin1Char('-') + display,
        64 * 1024);
    if (!file.ok())
        return {};
    for (const QByteArray &line : file.bytes.split('\n')) {
        // Only the prefix is cut off and the line is not split at "=", since addresses such as
        // "unix:path=/tmp/x" contain that sign themselves.
        if (line.startsWith("IBUS_ADDRESS="))
            return QString::fromUtf8(line.mid(int(qstrlen("IBUS_ADDRESS="))));
    }
    return {};
}

void DBusInputMethodSource::askFcitx()
{
    if (!m_session.isConnected())
        return;
    const auto call = [this](const QString &method) {
        return m_session.asyncCall(QDBusMessage::createMethodCall(fcitxService, fcitxPath, fcitxInterface, method),
                                   callTimeoutMs);
    };
    // Both calls are sent before either reply is awaited, so the two time limits run side by side
    // instead of adding up.
    auto *state = new QDBusPendingCallWatcher(call(QStringLiteral("State")), this);
    const QDBusPendingCall current = call(QStringLiteral("CurrentInputMethod"));
    connect(state, &QDBusPendingCallWatcher::finished, this, [this, current](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        // The second reply may already be in by now. A watcher made for a finished call still
        // emits finished() from the event loop, so connecting below is not too late.
        auto *method = new QDBusPendingCallWatcher(current, this);
        const QDBusPendingReply<int> stateReply = *w;
        connect(method, &QDBusPendingCallWatcher::finished, this, [this, stateReply](QDBusPendingCallWatcher *m) {
            m->deleteLater();
            const QDBusPendingReply<QString> methodReply = *m;
            // State and method are only stored as a pair. If either call fails, for instance
            // because Fcitx5 is not running, the previous answer is cleared too.
            if (stateReply.isError() || methodReply.isError())
                setFcitx(std::nullopt);
            else
                setFcitx(std::make_pair(methodReply.value(), stateReply.value()));
        });
    });
}

void DBusInputMethodSource::askIBus()
{
    if (!m_ibus)
        return;
    QDBusMessage get = QDBusMessage::createMethodCall(ibusService, ibusPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << ibusInterface << QStringLiteral("GlobalEngine");
    auto *watcher = new QDBusPendingCallWatcher(m_ibus->asyncCall(get, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // An error or a description that can't be read clears the stored engine, so an old name
        // does not outlive IBus.
        setIBus(reply.isError() ? std::nullopt : engineNameOf(reply.value().variant()));
    });
}

void DBusInputMethodSource::onFcitxChanged()
{
    // The signal only says that something changed, so state and method are both asked for again.
    askFcitx();
}

void DBusInputMethodSource::onIBusEngineChanged(const QString &engine)
{
    // This signal carries the new engine's name, so no further call is needed.
    setIBus(engine.isEmpty() ? std::nullopt : std::optional<QString>(engine));
}

void DBusInputMethodSource::setFcitx(std::optional<std::pair<QString, int>> value)
{
    // The old result must be taken before the assignment because both getters read the stored
    // values. Going from "keyboard-us" to "pinyin" in state 2 emits changed(); "pinyin" going from
    // state 1 to 0 alters neither result and stays silent.
    const bool before = isInputMethod();
    const QString beforeId = sourceId();
    m_fcitx = std::move(value);
    if (before != isInputMethod() || beforeId != sourceId())
        Q_EMIT changed();
}

void DBusInputMethodSource::setIBus(std::optional<QString> engine)
{
    const bool before = isInputMethod();
    const QString beforeId = sourceId();
    m_ibusEngine = std::move(engine);
    // While Fcitx5 names an idle method, a switch from "libpinyin" to "anthy" emits nothing,
    // because the id comes from Fcitx5 and the answer stays true.
    if (before != isInputMethod() || beforeId != sourceId())
        Q_EMIT changed();
}
