/*
 * Backs one terminal surface: it builds the web view and its coordinator from the props and stored
 * settings, then turns their signals into properties the surface can show. Coordinator state
 * becomes a status, while bridge events and user choices change the takeover model. Changes to
 * activity, font, geometry and stored settings travel the other way, into the view or its
 * coordinator. Takeover events from the bridge are heard only once appeared() has run, and
 * disappeared() withdraws the attachment handler that appeared() registered.
 */
#include "MacRealTerminalSurfaceStore.h"

#include <DesktopIsolationCore/UserDefaults.h>
#include <Foundation/LanguageManager.h>
#include <LiveTerminalCore/TakeOverCountdown.h>
#include <UiKit/ActionableFailureResolver.h>
#include <UiKit/WallpaperPreferences.h>
#include <UiKit/WallpaperSurfaceTokens.h>

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace {

constexpr double copyPillBaseOpacity = 0.65;

constexpr qint64 defaultHistoryLimit = 500;
constexpr double defaultScrollSensitivity = 1.5;

qint64 storedHistoryLimit(const UserDefaults *defaults)
{
    if (!defaults)
        return defaultHistoryLimit;
    bool ok = false;
    const qint64 limit = defaults->value(QString::fromLatin1(MacRealTerminalSurfaceStore::historyLimitKey),
                                         defaultHistoryLimit)
                             .toLongLong(&ok);
    return ok ? limit : defaultHistoryLimit;
}

double storedScrollSensitivity(const UserDefaults *defaults)
{
    if (!defaults)
        return defaultScrollSensitivity;
    bool ok = false;
    const double sensitivity = defaults->value(QString::fromLatin1(MacRealTerminalSurfaceStore::scrollSensitivityKey),
                                               defaultScrollSensitivity)
                                   .toDouble(&ok);
    // The finite check is needed because texts such as "nan" and "inf" convert with ok set.
    return ok && std::isfinite(sensitivity) ? sensitivity : defaultScrollSensitivity;
}

MacRealTerminalWebViewCoordinator::Config coordinatorConfig(const MacRealTerminalSurfaceStore::Props &props,
                                                            const UserDefaults *defaults)
{
    MacRealTerminalWebViewCoordinator::Config config;
    config.paneId = props.paneId;
    config.daemonId = props.daemonId;
    config.fontSize = MacRealTerminalSurfaceStore::effectiveFontSize(props.fontSize, props.fixedFontSize);
    config.fixedFontSize = props.fixedFontSize;
    config.isActive = props.isActive;
    config.expandWidth = props.expandWidth;
    config.terminalMode = props.terminalMode;
    config.historyLimit = storedHistoryLimit(defaults);
    config.scrollSensitivity = storedScrollSensitivity(defaults);
    return config;
}

} // namespace

// The clock and the settings store are copied out in the initialiser list because the body moves
// the whole environment into the view. The props are kept here as well, since later setters update
// them one by one.
MacRealTerminalSurfaceStore::MacRealTerminalSurfaceStore(Props props, Dependencies dependencies, QObject *parent)
    : QObject(parent), m_props(std::move(props)), m_language(dependencies.language),
      m_failures(dependencies.failures), m_wallpaper(dependencies.wallpaper),
      m_onAttachmentInput(std::move(dependencies.onAttachmentInput)), m_timing(dependencies.timing),
      m_now(dependencies.environment.now), m_defaults(dependencies.environment.defaults)
{
    Q_ASSERT(dependencies.urlOpener);
    m_view = std::make_unique<MacRealTerminalWebView>(coordinatorConfig(m_props, m_defaults),
                                                      std::move(dependencies.environment), *dependencies.urlOpener,
                                                      dependencies.viewOptions);
    m_view->installActions(&m_actions);
    m_view->attachTakeoverBridge(&m_bridge);
    m_view->setForeground(m_props.appForeground);

    MacRealTerminalWebViewCoordinator *coordinator = m_view->coordinator();
    connect(coordinator, &MacRealTerminalWebViewCoordinator::stateChanged, this, &MacRealTerminalSurfaceStore::setState);
    // An image paste the pane could not take: the user hears it.
    connect(m_view.get(), &MacRealTerminalWebView::pasteFailed, this, [] {
        // QApplication::beep() is called only when the application object is a QApplication; under
        // any other kind the failed paste stays silent.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::beep();
    });
    connect(m_view.get(), &MacRealTerminalWebView::copyModeChanged, this, [this](bool active) {
        if (m_copyMode == active)
            return;
        m_copyMode = active;
        Q_EMIT copyModeChanged();
    });
    if (m_language)
        connect(m_language, &LanguageManager::languageChanged, this, [this] {
            // The status holds finished text and must be built again in the new language. The
            // takeover and countdown titles are made on each read, so announcing a change is
            // enough for them.
            updateStatus();
            Q_EMIT takeoverChanged();
            Q_EMIT countdownChanged();
        });
    if (m_wallpaper)
        connect(m_wallpaper, &WallpaperPreferences::changed, this, &MacRealTerminalSurfaceStore::appearanceChanged);

    // The stored terminal settings reach the open terminal as they change.
    if (m_defaults)
        connect(m_defaults->notifier(), &UserDefaultsNotifier::valueChanged, this,
                &MacRealTerminalSurfaceStore::preferenceChanged);

    // Only the interval is set here; updateCountdown() starts and stops the timer as a cooldown
    // comes and goes.
    m_countdown.setInterval(m_timing.countdownTickMs);
    connect(&m_countdown, &QTimer::timeout, this, &MacRealTerminalSurfaceStore::updateCountdown);
}

MacRealTerminalSurfaceStore::~MacRealTerminalSurfaceStore()
{
    // Withdraws the attachment handler while the actions it points to still exist, and does
    // nothing if the surface never appeared or has already disappeared.
    disappeared();
    m_view->teardown();
}

double MacRealTerminalSurfaceStore::effectiveFontSize(double fontSize, bool fixedFontSize)
{
    // A size of 11 stays 11 when fixed but becomes 13 otherwise. NaN is handled apart because
    // std::max(NaN, minimum) would return NaN.
    const double minimum = fixedFontSize ? 9.0 : 13.0;
    return std::isnan(fontSize) ? minimum : std::max(fontSize, minimum);
}

QString MacRealTerminalSurfaceStore::text(const char *key, const QVariantList &values) const
{
    const QString k = QString::fromLatin1(key);
    // Without a language manager the key itself is shown.
    return m_language ? m_language->format(k, values) : k;
}

QDateTime MacRealTerminalSurfaceStore::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

// ---- attach state and status -------------------------------------------------

void MacRealTerminalSurfaceStore::setState(const MacRealTermState &state)
{
    if (m_state == state)
        return;
    // Stored before the signal, so a slot that reads the state back gets the new one. The status
    // follows as a separate step with its own signal.
    m_state = state;
    Q_EMIT stateChanged();
    updateStatus();
}

void MacRealTerminalSurfaceStore::updateStatus()
{
    const TransportStatusPresentation status = TransportStatusPresenter::present(
        m_state, text("macos.mac_real_terminal_surface.retry_attach"), m_language, m_failures);
    // Different states can give the same status; comparing the result spares the surface a
    // needless update.
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void MacRealTerminalSurfaceStore::retry()
{
    m_actions.retryAttach();
}

void MacRealTerminalSurfaceStore::runStatusAction()
{
    // The kind of the status decides what its button does: a remedy is looked up by the failure
    // code, a retry reopens the attach. Any other kind, or a remedy without a resolver, does
    // nothing.
    if (m_status.kind == TransportStatusPresentation::Kind::ChipWithRemedy && m_failures)
        m_failures->performRemedy(m_status.code);
    else if (m_status.kind == TransportStatusPresentation::Kind::ChipWithRetry)
        retry();
}

// ---- appearance and lifecycle ------------------------------------------------

double MacRealTerminalSurfaceStore::canvasOpacity() const
{
    if (!m_props.wallpaperActive)
        return 1.0;
    return m_wallpaper ? m_wallpaper->terminalCanvasScrimOpacity() : 1.0;
}

double MacRealTerminalSurfaceStore::copyPillOpacity() const
{
    if (!m_props.wallpaperLuminance)
        return copyPillBaseOpacity;
    // At luminance 1.0 the two crossovers cancel out and the floor is the base opacity, 0.65. Any
    // other luminance shifts it by the difference between its crossover and that of 1.0.
    double floor = WallpaperSurfaceTokens::islandScrimCrossover(*m_props.wallpaperLuminance)
        + (copyPillBaseOpacity - WallpaperSurfaceTokens::islandScrimCrossover(1.0));
    // NaN is caught first because std::clamp would pass it through.
    floor = std::isnan(floor) ? 0.0 : std::clamp(floor, 0.0, 1.0);
    const double transparency = m_wallpaper ? m_wallpaper->transparency() : 0.7;
    return WallpaperSurfaceTokens::scaledTint(copyPillBaseOpacity, floor, transparency);
}

void MacRealTerminalSurfaceStore::setWallpaper(bool active, std::optional<double> luminance)
{
    // Both values are compared so that repeated calls with the same wallpaper cause no repaint of
    // the surface.
    if (m_props.wallpaperActive == active && m_props.wallpaperLuminance == luminance)
        return;
    m_props.wallpaperActive = active;
    m_props.wallpaperLuminance = luminance;
    Q_EMIT appearanceChanged();
}

void MacRealTerminalSurfaceStore::appeared()
{
    if (m_appeared)
        return;
    m_appeared = true;
    // disappeared() leaves these connections in place, so without UniqueConnection a surface that
    // appears a second time would handle each event twice.
    connect(&m_bridge, &MacTakeoverControlBridge::displaced, this, &MacRealTerminalSurfaceStore::onDisplaced,
            Qt::UniqueConnection);
    connect(&m_bridge, &MacTakeoverControlBridge::authoritativeMode, this,
            &MacRealTerminalSurfaceStore::onAuthoritativeMode, Qt::UniqueConnection);
    if (m_onAttachmentInput) {
        // The receiver may keep the handler longer than this store lives. The guarded pointer then
        // reads as null and the insertion reports false.
        QPointer<MacRealTerminalActions> actions(&m_actions);
        m_onAttachmentInput(m_attachmentToken, m_props.paneId,
                            [actions](const QString &path) { return actions && actions->insertAttachmentPath(path); });
    }
}

void MacRealTerminalSurfaceStore::disappeared()
{
    if (!m_appeared)
        return;
    m_appeared = false;
    // An empty handler under the same token and pane takes back the one given in appeared().
    if (m_onAttachmentInput)
        m_onAttachmentInput(m_attachmentToken, m_props.paneId, {});
}

void MacRealTerminalSurfaceStore::setActive(bool active)
{
    m_props.isActive = active;
    m_view->setActive(active);
}

void MacRealTerminalSurfaceStore::setAppForeground(bool foreground)
{
    m_props.appForeground = foreground;
    m_view->setForeground(foreground);
}

void MacRealTerminalSurfaceStore::setFont(double fontSize, bool fixedFontSize)
{
    // The requested size is stored as given; the minimum is applied only to what the coordinator
    // gets. A size of 11 thus counts again as 11 if the font later becomes fixed.
    m_props.fontSize = fontSize;
    m_props.fixedFontSize = fixedFontSize;
    // A font other than the page's last init reattaches, and the next ready re-initialises the page with it.
    m_view->coordinator()->updateFontSignature(effectiveFontSize(fontSize, fixedFontSize), fixedFontSize);
}

void MacRealTerminalSurfaceStore::setGeometryDrivers(bool expandWidth, bool terminalMode)
{
    m_props.expandWidth = expandWidth;
    m_props.terminalMode = terminalMode;
    m_view->coordinator()->updateGeometryDrivers(expandWidth, terminalMode);
}

void MacRealTerminalSurfaceStore::preferenceChanged(const QString &key)
{
    MacRealTerminalWebViewCoordinator *coordinator = m_view->coordinator();
    if (key == QLatin1String(historyLimitKey)) {
        // Asked for at the next attach.
        coordinator->setHistoryLimit(storedHistoryLimit(m_defaults));
    } else if (key == QLatin1String(scrollSensitivityKey)) {
        const double sensitivity = storedScrollSensitivity(m_defaults);
        // Compared after the fallback, so replacing an unreadable value with the default does not
        // reach the page when the default is already in use.
        if (sensitivity == coordinator->scrollSensitivity())
            return;
        // Every later init carries it; the page takes it at once.
        coordinator->setScrollSensitivity(sensitivity);
        m_view->host()->setScrollSensitivity(sensitivity);
    }
}

void MacRealTerminalSurfaceStore::resumeLive()
{
    // m_copyMode is not changed here; it follows when the view reports copyModeChanged.
    m_view->exitCopyMode();
}

// ---- takeover chrome -----------------------------------------------------------

void MacRealTerminalSurfaceStore::setTakeover(const MacTakeoverChromeModel &model)
{
    // Callers change a copy of m_takeover and pass it in, so a step that alters nothing in the
    // model emits nothing.
    if (m_takeover == model)
        return;
    m_takeover = model;
    Q_EMIT takeoverChanged();
}

void MacRealTerminalSurfaceStore::onDisplaced(TerminalEndReason::DisplacedElsewhere elsewhere,
                                              const QDateTime &cooldownEnd)
{
    MacTakeoverChromeModel model = m_takeover;
    model.displace(elsewhere);
    // Must be stored before updateCountdown() runs, which reads it to set the seconds and start
    // the timer.
    m_cooldownUntil = cooldownEnd;
    setTakeover(model);
    updateCountdown();
}

void MacRealTerminalSurfaceStore::onAuthoritativeMode(const QString &mode)
{
    MacTakeoverChromeModel model = m_takeover;
    // confirmAuthority() both updates the copy and tells whether to raise the toast, so the model
    // is published even when no toast follows.
    const bool toast = model.confirmAuthority(mode);
    setTakeover(model);
    if (!toast)
        return;
    // Each raise has its own hide, never cancelled; it finds the model as it is then.
    QTimer::singleShot(m_timing.toastMs, this, [this] {
        MacTakeoverChromeModel hidden = m_takeover;
        hidden.hideToast();
        setTakeover(hidden);
    });
}

void MacRealTerminalSurfaceStore::takeOver()
{
    // Asks the clock instead of m_countdownSeconds, which is only as fresh as the last tick.
    if (!TakeOverCountdown::at(m_cooldownUntil, now()).enabled)
        return;
    MacTakeoverChromeModel model = m_takeover;
    model.requestTakeover();
    setTakeover(model);
    // Sent after the model is published, so an answer that arrives during this call already finds
    // the request recorded.
    m_bridge.requestTakeover();
    QTimer::singleShot(m_timing.pendingTimeoutMs, this, [this] {
        // An answer that came in time has cleared the pending mark, and the timeout then has
        // nothing to do.
        if (!m_takeover.pending)
            return;
        MacTakeoverChromeModel model = m_takeover;
        model.pendingTimedOut();
        setTakeover(model);
    });
}

void MacRealTerminalSurfaceStore::keepWatching()
{
    MacTakeoverChromeModel model = m_takeover;
    model.keepWatching();
    setTakeover(model);
}

void MacRealTerminalSurfaceStore::updateCountdown()
{
    const TakeOverCountdown countdown = TakeOverCountdown::at(m_cooldownUntil, now());
    // The timer runs only while a cooldown is left. The isActive() check matters because start()
    // on a running timer would begin its interval anew.
    if (countdown.enabled)
        m_countdown.stop();
    else if (!m_countdown.isActive())
        m_countdown.start();
    // Several ticks can fall within one second; the titles are refreshed only when the number
    // shown changes.
    if (countdown.secondsLeft == m_countdownSeconds)
        return;
    m_countdownSeconds = countdown.secondsLeft;
    Q_EMIT countdownChanged();
}

bool MacRealTerminalSurfaceStore::takeOverEnabled() const
{
    // Reads the published seconds, not the clock, so the button becomes available together with
    // the title that drops its number.
    return m_countdownSeconds < 1;
}

QString MacRealTerminalSurfaceStore::countdownTitle(const char *labelKey) const
{
    const QString label = text(labelKey);
    // At 0 seconds the plain label is returned; at 5 the label and "5" are both put into the
    // countdown text.
    if (m_countdownSeconds < 1)
        return label;
    return text("macos.mac_takeover_chrome.countdown", {label, QString::number(m_countdownSeconds)});
}

QString MacRealTerminalSurfaceStore::takeOverHereTitle() const
{
    return countdownTitle("macos.mac_takeover_chrome.take_over_here");
}

QString MacRealTerminalSurfaceStore::takeOverTitle() const
{
    return countdownTitle("macos.mac_takeover_chrome.take_over");
}

QString MacRealTerminalSurfaceStore::dialogTitle() const
{
    // Title and body choose by the same openedThere() test, so the dialog cannot mix the two
    // cases. Both are read anew on takeoverChanged, which also fires on a language change.
    return m_takeover.openedThere() ? text("macos.mac_takeover_chrome.title_opened_there")
                                    : text("macos.mac_takeover_chrome.title_other_device");
}

QString MacRealTerminalSurfaceStore::dialogBody() const
{
    return m_takeover.openedThere() ? text("macos.mac_takeover_chrome.body_opened_there")
                                    : text("macos.mac_takeover_chrome.body_other_device");
}
