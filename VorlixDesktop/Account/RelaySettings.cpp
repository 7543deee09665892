/*
 * Holds the relay address the app talks to and moves it between the user's pin, the daemon's .env
 * file, the preferences and the latency races. The constructor seeds the endpoint from the first
 * source that yields one; later changes go through setEndpoint, which stores them before it
 * signals. Two coroutines race the built-in relays, one before connecting and one on a timer, and
 * both start by checking for a custom pin. Writing the .env file is a separate step that leaves
 * the endpoint as it is.
 */
#include "RelaySettings.h"

#include <Foundation/QmlStores.h>

#include <Foundation/HorizontalTrim.h>
#include "AccountBuildSettings.h"


#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Platform/AtomicFileWriter.h>
#include <Platform/OutsideFileReader.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringDecoder>

Q_DECLARE_LOGGING_CATEGORY(lcRelaySelect)

namespace {

std::optional<QString> readUtf8File(const QString &path)
{
    const OutsideFileReader::Result read = OutsideFileReader::readNow(path, 1024 * 1024);
    if (!read.ok())
        return std::nullopt;
    const QByteArray &bytes = read.bytes;
    // Stateless makes a sequence cut off at the end of the file count as an error instead of being
    // held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Naming the type QString runs the lazy conversion here; hasError() below has nothing to
    // report until that has happened.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Scheme, host and port of a URL text, for telling relays apart.
struct Origin {
    QString scheme;
    QString host;
    int port = -1;
    bool operator==(const Origin &) const = default;
};

std::optional<Origin> originOf(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // A port left out compares equal to the scheme's usual one: https without a port and https
    // with :443 both give 443. Schemes other than http also get 443.
    const int defaultPort = scheme == QLatin1String("http") ? 80 : 443;
    return Origin{scheme, url.host().toLower(), url.port(defaultPort)};
}

} // namespace

RelaySettings::RelaySettings(QObject *parent) : RelaySettings(DesktopIsolation::defaults(), parent) {}

RelaySettings::RelaySettings(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    UserDefaults &ud = m_defaults;
    const QVariant label = ud.value(QString::fromLatin1(labelKey));
    if (label.isValid() && !label.isNull()) {
        // A label that names no known kind falls through to the .env file and the later seeds, as
        // if nothing were stored.
        if (const auto kind = RelayEndpoint::kindFromLabel(label.toString())) {
            switch (*kind) {
            case RelayEndpoint::Kind::Custom:
                m_endpoint = RelayEndpoint::custom(ud.value(QString::fromLatin1(customURLKey)).toString());
                m_selectionReason = QStringLiteral("custom-pin");
                break;
            case RelayEndpoint::Kind::Global:
                m_endpoint = RelayEndpoint::global();
                m_selectionReason = QStringLiteral("seed-defaults");
                break;
            case RelayEndpoint::Kind::China:
                m_endpoint = RelayEndpoint::china();
                m_selectionReason = QStringLiteral("seed-defaults");
                break;
            }
            return;
        }
    }
    const auto fromEnv = readDotEnv();
    if (fromEnv && fromEnv->isCustom() && !RelayEndpoint::clientsUseAsGiven(fromEnv->baseURLString())) {
        // Clients would not talk to it (plain http across the internet, or no
        // relay address at all): showing it while using another would mislead.
        qCWarning(lcRelaySelect).noquote() << "[relay-select] the daemon's .env relay is not used by the app:"
                                           << RelayEndpoint::hostOf(fromEnv->baseURLString());
    } else if (fromEnv) {
        m_endpoint = *fromEnv;
        m_selectionReason = fromEnv->isCustom() ? QStringLiteral("custom-pin") : QStringLiteral("seed-env");
        // Storing the seed makes the next start take the label branch above, so the .env file is
        // not consulted again while that label stays readable.
        persistToUserDefaults();
        return;
    }
    // The stored winner counts only while it is still one of the built-in bases; otherwise the
    // locale decides, with the region looked up because no flag is passed.
    const QVariant winner = ud.value(QString::fromLatin1(RelayLatencyRacer::winnerKey));
    const QString base = (winner.isValid() && !winner.isNull() && RelayLatencyRacer::countsAsBuiltIn(winner.toString()))
                             ? winner.toString()
                             : RelayLatencyRacer::localeFallback(std::nullopt);
    m_endpoint = RelayLatencyRacer::endpointForBase(base);
    m_selectionReason = QStringLiteral("seed-fallback");
    persistToUserDefaults();
}

RelaySettings::~RelaySettings() = default;


// Returns the instance that AppContext::provideTo registered for this engine, so QML and the C++
// stores work on the same endpoint.
RelaySettings *RelaySettings::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<RelaySettings>(engine);
}

void RelaySettings::setEndpoint(const RelayEndpoint &endpoint)
{
    // Compared before the assignment, which would make both sides equal. An unchanged endpoint is
    // still written to the preferences but emits no signal.
    const bool changed = !(endpoint == m_endpoint);
    m_endpoint = endpoint;
    persistToUserDefaults();
    if (changed)
        Q_EMIT endpointChanged();
}

void RelaySettings::setSelectionReason(const QString &reason)
{
    if (reason == m_selectionReason)
        return;
    m_selectionReason = reason;
    Q_EMIT selectionReasonChanged();
}

void RelaySettings::persistToUserDefaults()
{
    UserDefaults &ud = m_defaults;
    // The custom text is written only for a custom endpoint, so choosing a built-in relay leaves
    // an earlier text under its key; clearCustomAndReselect removes it.
    ud.setValue(QString::fromLatin1(labelKey), m_endpoint.label());
    if (m_endpoint.isCustom())
        ud.setValue(QString::fromLatin1(customURLKey), m_endpoint.customText());
}

bool RelaySettings::applyCustomEndpoint(const QString &url, QString *error)
{
    // The check comes before any change, so a refused address leaves the endpoint, the reason, the
    // tracker and the timer as they were.
    if (const auto problem = RelayEndpoint::customBaseProblem(url)) {
        if (error)
            *error = *problem;
        return false;
    }
    setEndpoint(RelayEndpoint::custom(url));
    setSelectionReason(QStringLiteral("custom-pin"));
    // A pending win belongs to the race between built-in relays and must not count towards a
    // promotion once the pin is dropped again.
    m_tracker.clear();
    stopPeriodicReselect();
    return true;
}

QCoro::Task<> RelaySettings::clearCustomAndReselect()
{
    QPointer<RelaySettings> self(this);
    UserDefaults &ud = m_defaults;
    ud.remove(QString::fromLatin1(customURLKey));
    const QVariant winner = ud.value(QString::fromLatin1(RelayLatencyRacer::winnerKey));
    const QString base = (winner.isValid() && !winner.isNull() && RelayLatencyRacer::countsAsBuiltIn(winner.toString()))
                             ? winner.toString()
                             : RelayLatencyRacer::localeFallback(std::nullopt);
    // The built-in endpoint has to be in place before the race below: selectFastestBeforeConnect
    // reads m_endpoint to find a pin, and would otherwise keep the custom relay.
    setEndpoint(RelayLatencyRacer::endpointForBase(base));
    setSelectionReason(QStringLiteral("cleared-custom"));
    m_tracker.clear();
    co_await selectFastestBeforeConnect();
    // The object may have been destroyed while the race was suspended, so no member is touched
    // before this check.
    if (!self)
        co_return;
    startPeriodicReselect(300);
}

QString RelaySettings::dotEnvPath()
{
    return VorlixIdentity::resolveHome() + QStringLiteral("/daemon/.env");
}

bool RelaySettings::writeDotEnv(const RelayEndpoint &endpoint, QString *error)
{
    const QString base = endpoint.baseURLString();
    // The value becomes one line of a file the daemon trusts: never let it
    // carry a line break or reach another host in clear.
    if (endpoint.isCustom()) {
        if (const auto problem = RelayEndpoint::customBaseProblem(base)) {
            if (error)
                *error = *problem;
            return false;
        }
    }
    const QString path = dotEnvPath();
    QStringList kept;
    if (const auto text = readUtf8File(path)) {
        // Old relay lines are dropped because fresh ones are appended below. Blank lines go too:
        // the final newline yields an empty last piece on each read, which would otherwise add one
        // more blank line per rewrite. Kept lines retain their own indentation.
        for (const QString &line : text->split(QLatin1Char('\n'))) {
            const QString trimmed = trimmedSpacesAndTabs(line);
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("RELAY_URL="))
                || trimmed.startsWith(QLatin1String("BOARD_PUSH_API=")))
                continue;
            kept << line;
        }
    }
    // Only the RELAY_URL line takes the WebSocket scheme and the /daemon path; BOARD_PUSH_API
    // keeps the plain http or https base. readDotEnv undoes exactly this change.
    QString wsBase = base;
    wsBase.replace(QLatin1String("https://"), QLatin1String("wss://"));
    wsBase.replace(QLatin1String("http://"), QLatin1String("ws://"));
    kept << QStringLiteral("RELAY_URL=") + wsBase + QStringLiteral("/daemon");
    kept << QStringLiteral("BOARD_PUSH_API=") + base;
    const QByteArray contents = (kept.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    const AtomicFileWriter::Result written = AtomicFileWriter::write(path, contents, 0600, 0700);
    if (!written && error)
        *error = written.errorText;
    return bool(written);
}

std::optional<RelayEndpoint> RelaySettings::readDotEnv()
{
    const auto text = readUtf8File(dotEnvPath());
    if (!text)
        return std::nullopt;
    std::optional<QString> value;
    for (const QString &line : text->split(QLatin1Char('\n'))) {
        const QString trimmed = trimmedSpacesAndTabs(line);
        if (trimmed.startsWith(QLatin1String("RELAY_URL="))) {
            // 10 is the length of "RELAY_URL=". The first such line wins, and an empty value still
            // counts as found.
            value = trimmedSpacesAndTabs(trimmed.mid(10));
            break;
        }
    }
    if (!value)
        return std::nullopt;
    QString base = *value;
    base.replace(QLatin1String("wss://"), QLatin1String("https://"));
    base.replace(QLatin1String("ws://"), QLatin1String("http://"));
    // 7 is the length of "/daemon", the suffix writeDotEnv adds.
    if (base.endsWith(QLatin1String("/daemon")))
        base.chop(7);
    // Built-in only when the address is that relay's own (scheme, host and
    // port), not when it merely contains its name.
    if (const auto origin = originOf(base)) {
        if (originOf(AccountBuildSettings::relayGlobalBase()) == origin)
            return RelayEndpoint::global();
        if (originOf(AccountBuildSettings::relayChinaBase()) == origin)
            return RelayEndpoint::china();
    }
    // Text without a usable origin also ends here as a custom endpoint; the constructor checks
    // with clientsUseAsGiven before it adopts one.
    return RelayEndpoint::custom(base);
}

QCoro::Task<RelayEndpoint> RelaySettings::selectFastestBeforeConnect()
{
    QPointer<RelaySettings> self(this);
    // A custom endpoint whose text is a built-in base is not treated as a pin, so it joins the
    // race.
    std::optional<QString> pinned;
    if (m_endpoint.isCustom() && !RelayLatencyRacer::countsAsBuiltIn(m_endpoint.baseURLString()))
        pinned = m_endpoint.baseURLString();
    // A copy, because the coroutine still owes its caller an endpoint if this object is gone when
    // the race ends.
    const RelayEndpoint before = m_endpoint;
    const RelayLatencyRacer::Selection selection =
        co_await RelayLatencyRacer::selectBeforeConnect(pinned, &m_defaults, std::nullopt);
    if (!self)
        co_return before;
    const RelayEndpoint chosen = RelayLatencyRacer::endpointForBase(selection.base);
    if (!(chosen == m_endpoint))
        setEndpoint(chosen);
    setSelectionReason(selection.reason);
    // endpoint(), a const view: QCoro's co_return moves from a non-const
    // lvalue, which would empty the member (a custom endpoint's text).
    co_return endpoint();
}

void RelaySettings::startPeriodicReselect(double intervalSeconds)
{
    // Stopping first keeps a single timer however often this is called, and restarts the full
    // interval.
    stopPeriodicReselect();
    m_reprobeTimer = new QTimer(this);
    // Seconds become whole milliseconds with the rest cut off: 300 gives 300000 and 0.5 gives 500.
    m_reprobeTimer->setInterval(std::chrono::milliseconds(qint64(intervalSeconds * 1000.0)));
    connect(m_reprobeTimer, &QTimer::timeout, this, [this] {
        QPointer<RelaySettings> self(this);
        // The pointer is passed as a parameter because parameters are copied into the coroutine's
        // frame. A capture would live in the temporary lambda, which is gone once this statement
        // ends while the coroutine may still be suspended.
        [](QPointer<RelaySettings> settings) -> QCoro::Task<> {
            if (settings)
                co_await settings->reprobeAndMaybePromote();
        }(self);
    });
    m_reprobeTimer->start();
}

void RelaySettings::stopPeriodicReselect()
{
    if (!m_reprobeTimer)
        return;
    m_reprobeTimer->stop();
    // deleteLater leaves the timer alive until control is back in the event loop, so stopping from
    // within its own timeout is allowed. The null pointer set next is what isReprobing reports.
    m_reprobeTimer->deleteLater();
    m_reprobeTimer = nullptr;
}

QCoro::Task<RelayEndpoint> RelaySettings::reprobeAndMaybePromote()
{
    if (m_endpoint.isCustom() && !RelayLatencyRacer::countsAsBuiltIn(m_endpoint.baseURLString()))
        co_return endpoint();
    QPointer<RelaySettings> self(this);
    const RelayEndpoint before = m_endpoint;
    // Taken before the race, so the probes are judged against the relay that was in use when they
    // started.
    const QString current = m_endpoint.baseURLString();
    const RelayLatencyRacer::RaceResult result = co_await RelayLatencyRacer::race(RelayLatencyRacer::builtInBases());
    if (!self)
        co_return before;
    // The tracker keeps its count between calls. With two wins required, a first clear win only
    // records the candidate and this call returns the current endpoint.
    const auto promoted = m_tracker.evaluate(current, result.probes, promotionMargin, promotionRequiredWins);
    if (!promoted)
        co_return endpoint();
    qCInfo(lcRelaySelect).noquote() << "[relay-select] macOS promote:" << RelayEndpoint::hostOf(current) << "->"
                                    << RelayEndpoint::hostOf(*promoted)
                                    << "probes:" << RelayLatencyRacer::probeSummary(result.probes);
    UserDefaults &ud = m_defaults;
    // Stored as the race winner too, so that dropping a later custom pin starts from this relay.
    // The time is in seconds: 1500 ms is stored as 1.5.
    ud.setValue(QString::fromLatin1(RelayLatencyRacer::winnerKey), *promoted);
    ud.setValue(QString::fromLatin1(RelayLatencyRacer::winnerAtKey),
                double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    setEndpoint(RelayLatencyRacer::endpointForBase(*promoted));
    setSelectionReason(QStringLiteral("promoted"));
    // Emitted last, so that directly connected listeners such as RelayHealth already find the new
    // endpoint and reason in place.
    Q_EMIT relayPromoted(m_endpoint.baseURLString());
    co_return endpoint();
}
