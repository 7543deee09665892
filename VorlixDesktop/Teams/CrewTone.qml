import QtQuick
import Vorlix.UiKit

// The colour of a tone the roster's rules name: "ok", "warn", "err", "info" or "muted".
QtObject {
    property string tone
    readonly property color color: tone === "ok" ? VovevTheme.statusOk
        : tone === "warn" ? VovevTheme.statusWarn
        : tone === "err" ? VovevTheme.statusErr
        : tone === "info" ? VovevTheme.statusInfo
        : VovevTheme.textMuted
}
