#pragma once

#include "InputMethodSource.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <optional>

// The input source as IBus or Fcitx5 report it over D-Bus. Fcitx5 (on the
// session bus, org.fcitx.Fcitx5 /controller) counts as an input method while
// its state is active and its current method is not a plain "keyboard-"
// layout; IBus (on its own bus, found through IBUS_ADDRESS or the address
// file under ~/.config/ibus/bus) while its global engine is not an "xkb:"
// layout. Both are followed through their change signals and asked again on
// `refresh`; with neither present the answer is false. Every call has a time
// limit and never blocks the caller.
class DBusInputMethodSource final : public InputMethodSource {
    Q_OBJECT
public:
    explicit DBusInputMethodSource(QDBusConnection sessionBus = QDBusConnection::sessionBus(),
                                   QObject *parent = nullptr);
    ~DBusInputMethodSource() override;

    bool isInputMethod() const override;
    QString sourceId() const override;
    void refresh() override;

    // The IBus bus address named by IBUS_ADDRESS or the address file of the display; empty when none.
    static QString ibusAddress();
    // Whether an engine or method name is a composing input method.
    static bool isComposingIBusEngine(const QString &engine);
    static bool isComposingFcitxMethod(const QString &method, int state);

private Q_SLOTS:
    void onFcitxChanged();
    void onIBusEngineChanged(const QString &engine);

private:
    void askFcitx();
    void askIBus();
    void setFcitx(std::optional<std::pair<QString, int>> value);
    void setIBus(std::optional<QString> engine);

    QDBusConnection m_session;
    std::optional<QDBusConnection> m_ibus;
    std::optional<QString> m_ibusEngine;
    std::optional<std::pair<QString, int>> m_fcitx;  // method, state
};
