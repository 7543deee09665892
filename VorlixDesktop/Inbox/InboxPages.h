#pragma once

#include "InboxDownloads.h"
#include "InboxLiveUpdates.h"
#include "InboxStore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class AccountSession;
class FileOpener;
class FileRevealer;
class QWindow;
class RelaySettings;

// What the Inbox page needs from the app: a store of its own on the relay
// chosen when the page is made, with the stored account token, and the
// moments it reconciles (the app becoming active, a window of the app
// becoming the focused one). The page's store goes with the page.
class InboxPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    struct Dependencies {
        RelaySettings &relaySettings;
        AccountSession &accountSession;
        FileOpener &fileOpener;
        FileRevealer &fileRevealer;
        InboxDownloads downloads = InboxDownloads();
        InboxLiveUpdates::Options live = InboxLiveUpdates::Options();
    };

    explicit InboxPages(Dependencies dependencies, QObject *parent = nullptr);
    ~InboxPages() override;
    static InboxPages *create(QQmlEngine *engine, QJSEngine *);

    // A store for `owner` (the page) on the current relay endpoint; it goes
    // with the owner.
    Q_INVOKABLE InboxStore *createStore(QObject *owner);
    // The stores of the pages shown now (tests, and the app's reactions).
    QList<InboxStore *> stores() const;

    const InboxDownloads &downloads() const { return m_deps.downloads; }
    const DecisionAnswerFlights &flights() const { return m_flights; }

public Q_SLOTS:
    // The signed-in account changed: every store reads its session again.
    void accountChanged();

private:
    void applicationStateChanged(Qt::ApplicationState state);
    void focusWindowChanged(QWindow *window);
    void reconcileAll();

    Dependencies m_deps;
    DecisionAnswerFlights m_flights;
    QList<QPointer<InboxStore>> m_stores;
};
