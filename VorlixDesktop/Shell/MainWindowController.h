#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class WindowActivationPolicy;

// Owns the single main window. The window is built on the first show after a
// root view has been configured, at its preferred size and with its smallest
// size, both within the screen's free part; a show asked for earlier is
// remembered and carried out once the root arrives. Closing hides the window;
// the next show brings the same window back, centred, its top-left corner
// never past the screen's (the rail and the title stay on screen). Its title names the page it shows
// ("Vorlix — Inbox"); the app recognises it by its object name. GUI thread only.
class MainWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr const char *windowObjectName = "mainWindow";
    // The window's content size as it opens, and the size it never shrinks
    // below, where the screen has room for them.
    static constexpr QSize preferredSize{1040, 660};
    static constexpr QSize smallestSize{900, 480};
    // Where a window whose frame is `frame` goes in a screen's free part
    // `area`: centred, or at the area's top or left edge when it is larger.
    static QPoint placedTopLeft(QSize frame, QRect area);
    explicit MainWindowController(WindowActivationPolicy &policy, QObject *parent = nullptr);

    // "Vorlix — <page>", or "Vorlix" without a page title.
    static QString titleFor(const QString &pageTitle);
    // The page the window shows, in the user's language; the title follows.
    void setPageTitle(const QString &pageTitle);
    QString title() const { return titleFor(m_pageTitle); }
    ~MainWindowController() override;

    // The root view: a component creating the window's content item, with
    // the initial properties it is made with (the stores it requires). The
    // component must outlive its use here.
    void configure(QQmlComponent *rootView, const QVariantMap &initialProperties = {});
    // True when the window was presented now, false when the request waits
    // for a root view.
    bool show(std::function<void()> onPresented = {});

    // Destroys the window and its content now (before the stores they show go).
    void discard();

    QQuickWindow *window() const { return m_window.get(); }
    QQuickItem *contentItem() const { return m_content; }
    bool hasPendingShow() const { return m_pendingShow; }

Q_SIGNALS:
    void windowBuilt(QQuickWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class HoldPage { No, UntilFirstFrame };
    void installContent(HoldPage hold = HoldPage::No);
    void windowWillClose();
    // The free part of the window's screen (the primary one before it has one).
    std::optional<QRect> screenArea() const;

    WindowActivationPolicy &m_policy;
    QPointer<QQmlComponent> m_rootView;
    QVariantMap m_initialProperties;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_content;
    bool m_pendingShow = false;
    std::function<void()> m_pendingCompletion;
    QString m_pageTitle;
};
