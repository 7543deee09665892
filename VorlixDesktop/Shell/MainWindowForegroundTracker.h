#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QWindow>

// Publishes whether the main window is in front of the user. The main
// window is recognised by its title only; events of other windows are ignored.
class MainWindowForegroundTracker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isKeyAndVisible READ isKeyAndVisible NOTIFY isKeyAndVisibleChanged)
    Q_PROPERTY(bool isNotConfirmedHidden READ isNotConfirmedHidden NOTIFY isNotConfirmedHiddenChanged)
public:
    static MainWindowForegroundTracker *create(QQmlEngine *, QJSEngine *);
    // No default constructor: QML takes the app's instance from create().
    explicit MainWindowForegroundTracker(QObject *parent);

    bool isKeyAndVisible() const { return m_isKeyAndVisible; }
    bool isNotConfirmedHidden() const { return m_isNotConfirmedHidden; }

    // Offers a window as if it had sent an event (the controller does this
    // when it builds the main window).
    void track(QWindow *window);

Q_SIGNALS:
    void isKeyAndVisibleChanged();
    void isNotConfirmedHiddenChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handle(QWindow *window, bool closing);
    void recompute();
    void setKeyAndVisible(bool value);
    void setNotConfirmedHidden(bool value);

    QPointer<QWindow> m_tracked;
    bool m_isKeyAndVisible = false;
    bool m_isNotConfirmedHidden = true;
};
