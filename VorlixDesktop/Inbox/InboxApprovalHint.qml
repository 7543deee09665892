import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// While the account has not approved this computer, or refused it: what that
// means, and a link to the Devices page where another device approves it.
RowLayout {
    id: hint
    property bool denied: false
    signal approveRequested()

    function t(key) { return LanguageManager.language, LanguageManager.L(key) }

    objectName: "inboxApprovalHint"
    spacing: 8
    SymbolIcon {
        name: hint.denied ? "xmark.shield" : "lock.shield"
        size: 14
        color: hint.denied ? VovevTheme.statusErr : VovevTheme.statusWarn
    }
    Text {
        Layout.fillWidth: true
        text: hint.denied ? hint.t("macos.cross_device_approval.hint_denied")
                          : hint.t("macos.cross_device_approval.hint_pending")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: FontScale.caption
        color: VovevTheme.textPrimary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    GlassLinkButton {
        text: hint.t("macos.cross_device_approval.approve_button")
        onClicked: hint.approveRequested()
    }
}
