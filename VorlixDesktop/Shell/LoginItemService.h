#pragma once

#include <QString>

#include <stdexcept>

// A failed register or unregister, with a text for the user.
class LoginItemError : public std::runtime_error {
public:
    explicit LoginItemError(const QString &description)
        : std::runtime_error(description.toStdString()), m_description(description) {}
    QString description() const { return m_description; }

private:
    QString m_description;
};

// The login-item registration of the app. Status values: 0 not registered,
// 1 enabled, 2 requires approval, 3 not found.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    virtual void registerItem() = 0;    // throws LoginItemError
    virtual void unregisterItem() = 0;  // throws LoginItemError
    virtual int rawStatus() const = 0;
    // Whether the app's record of its registration is still there (an
    // uninstall takes it away with the registration).
    virtual bool isRecorded() const = 0;
};
