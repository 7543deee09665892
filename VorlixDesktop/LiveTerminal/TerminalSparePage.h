#pragma once

#include "TerminalPageHost.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>

class UrlOpener;

// The terminal page loaded ahead for the next pane the user opens. Loading a
// page (its web view, the terminal emulator in it, the page's stream) takes
// longer than attaching the pane, so once a pane shows, one idle page is
// loaded off screen — no pane, no attach, never shown — and the next new
// terminal view takes it, with the web view made for it, instead of loading
// its own. A new spare follows once the app is idle again. The spare is not a
// kept page: it goes when its shelf goes (the Live Terminal closed to the
// tray) or stops wanting one. Main thread only.
class TerminalSparePage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the live terminal's surface maker")
    // The page being loaded ahead; none when there is no spare.
    Q_PROPERTY(TerminalPageHost *host READ host NOTIFY hostChanged)
    // Whether the shelf that shows nothing of it wants a spare (a Live Terminal on screen).
    Q_PROPERTY(bool wanted READ isWanted WRITE setWanted NOTIFY wantedChanged)

public:
    // How long the app stays idle after a pane showed before the next spare loads.
    static constexpr std::chrono::milliseconds refillDelay{150};

    struct Page {
        std::unique_ptr<TerminalPageHost> host;
        QPointer<QQuickItem> view;  // the web view the shelf made for it
    };

    TerminalSparePage(UrlOpener &urlOpener, QUrl pageUrl, TerminalPageHost::Transport transport,
                      QObject *parent = nullptr);
    ~TerminalSparePage() override;

    TerminalPageHost *host() const { return m_page.host.get(); }
    bool isWanted() const { return m_wanted; }
    void setWanted(bool wanted);
    // The page a view was made for; none while there is no spare or no view.
    bool hasView() const { return m_page.host && m_page.view; }

    // The shelf made `view` for the current spare page.
    Q_INVOKABLE void shelve(QQuickItem *view);
    // A pane showed: the next spare loads once the app is idle.
    void paneShown();
    // Hands the spare (loaded or still loading) with its view to a new view
    // of `paneId`; none without one.
    Page take(const QString &paneId);
    // The spare and its view go; the next one waits for the next pane shown.
    void drop();

Q_SIGNALS:
    void hostChanged();
    void wantedChanged();

private:
    void refill();

    UrlOpener &m_urlOpener;
    QUrl m_pageUrl;
    TerminalPageHost::Transport m_transport;
    Page m_page;
    bool m_wanted = false;
    QTimer m_refill;
};
