import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// Three short reasons to pair the phone.
ColumnLayout {
    id: list
    spacing: 6

    Reason { symbol: "iphone"; textKey: "ios.discovery.why.1" }
    Reason { symbol: "laptopcomputer"; textKey: "ios.discovery.why.2" }
    Reason { symbol: "globe"; textKey: "ios.discovery.why.3" }

    component Reason: RowLayout {
        id: reason
        required property string symbol
        required property string textKey
        Layout.fillWidth: true
        spacing: 8
        SymbolIcon {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 16
            name: reason.symbol
            size: FontScale.caption.pixelSize
            color: VovevTheme.textMuted
        }
        Text {
            Layout.fillWidth: true
            text: qsTr(reason.textKey)
            textFormat: Text.PlainText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: FontScale.bodyRegular
            color: VovevTheme.textMuted
        }
    }
}
