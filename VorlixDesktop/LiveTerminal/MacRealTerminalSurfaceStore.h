#pragma once

#include "MacRealTerminalActions.h"
#include "MacRealTerminalWebView.h"
#include "MacTakeoverControlBridge.h"
#include "TransportStatusPresentation.h"
#include "TransportStatusPresenter.h"

#include <LiveTerminalCore/MacRealTermState.h>
#include <LiveTerminalCore/MacTakeoverChromeModel.h>

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class LanguageManager;
class ActionableFailureResolver;
class UrlOpener;
class WallpaperPreferences;

// The state of one terminal surface, the view placed for the selected pane:
// it builds the pane's web view, keeps the attach state the view reports and
// the page's copy mode, decides what the transport status overlay shows, and
// runs the takeover chrome (its model, the Take over cooldown with its
// countdown, the pending and toast timers) over the takeover bridge. The
// stored history limit and scroll sensitivity, and the host's font and
// width, follow their changes into the open terminal. A new pane gets a new
// store. Main thread only.
class MacRealTerminalSurfaceStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the terminal viewer for one pane")
    Q_PROPERTY(MacRealTerminalWebView *view READ view CONSTANT)
    Q_PROPERTY(MacRealTermState state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool copyMode READ copyMode NOTIFY copyModeChanged)
    Q_PROPERTY(TransportStatusPresentation status READ status NOTIFY statusChanged)
    Q_PROPERTY(ChromeFace takeoverFace READ takeoverFace NOTIFY takeoverChanged)
    Q_PROPERTY(bool takeoverPending READ takeoverPending NOTIFY takeoverChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY takeoverChanged)
    Q_PROPERTY(QString dialogBody READ dialogBody NOTIFY takeoverChanged)
    Q_PROPERTY(QString takeOverHereTitle READ takeOverHereTitle NOTIFY countdownChanged)
    Q_PROPERTY(QString takeOverTitle READ takeOverTitle NOTIFY countdownChanged)
    Q_PROPERTY(bool takeOverEnabled READ takeOverEnabled NOTIFY countdownChanged)
    Q_PROPERTY(double canvasOpacity READ canvasOpacity NOTIFY appearanceChanged)
    Q_PROPERTY(double copyPillOpacity READ copyPillOpacity NOTIFY appearanceChanged)

public:
    // The face of the takeover chrome (MacTakeoverChromeModel::Face).
    enum class ChromeFace { Nothing, Toast, Dialog, LockBar };
    Q_ENUM(ChromeFace)

    // What the host passes for the pane.
    struct Props {
        QString paneId;
        std::optional<int64_t> daemonId;
        double fontSize = 13;
        bool fixedFontSize = true;
        bool isActive = true;
        bool expandWidth = true;
        bool terminalMode = true;
        bool appForeground = true;
        bool wallpaperActive = false;
        std::optional<double> wallpaperLuminance;  // none without a wallpaper image
    };
    struct Timing {
        int pendingTimeoutMs = 5000;
        int toastMs = 3000;
        int countdownTickMs = 1000;
    };
    // Registers (insert set) or removes (insert empty) the surface as a target of attachment paths.
    using AttachmentInput = std::function<void(const QUuid &token, const QString &paneId,
                                               std::function<bool(const QString &)> insert)>;
    struct Dependencies {
        TerminalAttachEnvironment environment;  // its defaults hold the history and scroll settings
        UrlOpener *urlOpener = nullptr;         // required
        const LanguageManager *language = nullptr;
        // The one failure presentation; none: failures show their message without a remedy.
        const ActionableFailureResolver *failures = nullptr;
        WallpaperPreferences *wallpaper = nullptr;     // the wallpaper transparency and canvas scrim
        AttachmentInput onAttachmentInput;
        MacRealTerminalWebView::Options viewOptions;
        Timing timing;
    };

    static constexpr char historyLimitKey[] = "mossyLantern.terminalHistoryLimit";
    static constexpr char scrollSensitivityKey[] = "mossyLantern.terminalScrollSensitivity";

    MacRealTerminalSurfaceStore(Props props, Dependencies dependencies, QObject *parent = nullptr);
    ~MacRealTerminalSurfaceStore() override;

    // The web view's font size: at least 9 when the host fixes it, else at least 13.
    static double effectiveFontSize(double fontSize, bool fixedFontSize);

    MacRealTerminalWebView *view() const { return m_view.get(); }
    MacTakeoverControlBridge *bridge() { return &m_bridge; }
    MacRealTerminalActions *actions() { return &m_actions; }
    const QUuid &attachmentToken() const { return m_attachmentToken; }

    const MacRealTermState &state() const { return m_state; }
    bool copyMode() const { return m_copyMode; }
    const TransportStatusPresentation &status() const { return m_status; }
    const MacTakeoverChromeModel &takeover() const { return m_takeover; }
    ChromeFace takeoverFace() const { return ChromeFace(int(m_takeover.face())); }
    bool takeoverPending() const { return m_takeover.pending; }
    const std::optional<QDateTime> &takeoverCooldownUntil() const { return m_cooldownUntil; }
    QString dialogTitle() const;
    QString dialogBody() const;
    QString takeOverHereTitle() const;
    QString takeOverTitle() const;
    bool takeOverEnabled() const;
    double canvasOpacity() const;
    double copyPillOpacity() const;

    // The surface came on screen / went away.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void disappeared();
    Q_INVOKABLE void setActive(bool active);
    Q_INVOKABLE void setAppForeground(bool foreground);
    // The host's font and width: a new font reattaches the open terminal, a
    // change of the effective width (or entering terminal mode) attaches anew.
    Q_INVOKABLE void setFont(double fontSize, bool fixedFontSize);
    Q_INVOKABLE void setGeometryDrivers(bool expandWidth, bool terminalMode);
    void setWallpaper(bool active, std::optional<double> luminance);

    // Buttons.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void runStatusAction();
    Q_INVOKABLE void takeOver();
    Q_INVOKABLE void keepWatching();
    Q_INVOKABLE void resumeLive();

Q_SIGNALS:
    void stateChanged();
    void copyModeChanged();
    void statusChanged();
    void takeoverChanged();
    void countdownChanged();
    void appearanceChanged();

private:
    QString text(const char *key, const QVariantList &values = {}) const;
    QDateTime now() const;
    void setState(const MacRealTermState &state);
    void setTakeover(const MacTakeoverChromeModel &model);
    void updateStatus();
    void updateCountdown();
    void onDisplaced(TerminalEndReason::DisplacedElsewhere elsewhere, const QDateTime &cooldownEnd);
    void onAuthoritativeMode(const QString &mode);
    QString countdownTitle(const char *labelKey) const;
    void preferenceChanged(const QString &key);

    Props m_props;
    const LanguageManager *m_language;
    const ActionableFailureResolver *m_failures;
    WallpaperPreferences *m_wallpaper;
    AttachmentInput m_onAttachmentInput;
    Timing m_timing;
    std::function<QDateTime()> m_now;
    UserDefaults *m_defaults;

    MacRealTerminalActions m_actions;
    MacTakeoverControlBridge m_bridge;
    std::unique_ptr<MacRealTerminalWebView> m_view;
    QUuid m_attachmentToken = QUuid::createUuid();
    bool m_appeared = false;

    MacRealTermState m_state;
    bool m_copyMode = false;
    TransportStatusPresentation m_status;
    MacTakeoverChromeModel m_takeover;
    std::optional<QDateTime> m_cooldownUntil;
    QTimer m_countdown;
    int m_countdownSeconds = 0;
};
