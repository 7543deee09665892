#pragma once

#include "LoginItemService.h"

// The login item as an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/vorlix-desktop.desktop, starting `executable`,
// written through the recorder of outside edits ("login-item" in the install
// manifest) so that the uninstall takes it away; unregistering removes it and
// its record. An isolated instance may not touch it: register and unregister
// then succeed without effect.
class AutostartLoginItemService : public LoginItemService {
public:
    static constexpr const char *recordId = "login-item";

    explicit AutostartLoginItemService(QString executable);
    static QString entryPath();
    // The entry's text; the path is quoted as the desktop-entry format asks.
    static QByteArray entryContents(const QString &executable);

    void registerItem() override;
    void unregisterItem() override;
    int rawStatus() const override;
    bool isRecorded() const override;

private:
    QString m_executable;
};
