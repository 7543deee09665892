#pragma once

#include <QObject>

#include <optional>

// The desktop's light or dark preference, as the settings portal publishes it
// under "org.freedesktop.appearance" "color-scheme": 0 no preference, 1 prefer
// dark, 2 prefer light. Absent when no portal has answered.
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SystemAppearance() override = default;

    virtual std::optional<uint> colorScheme() const = 0;

Q_SIGNALS:
    // Emitted when the value (or its presence) changes.
    void colorSchemeChanged();
};
