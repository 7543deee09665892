import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit
import Vorlix.Foundation
import Vorlix.NativeTerminals

// Shown while the transcript canvas has stopped following the output: how
// many lines arrived since, and a click back to the live output. The long
// label gives way to the number alone where the strip is narrow.
AbstractButton {
    id: pill

    required property ComposerTarget model
    // The width the strip can give the pill.
    property real roomWidth: 1000

    readonly property int count: model.pausedNewLineCount
    readonly property string longText: count < 1
        ? qsTr("Paused")
        : LanguageManager.fill(qsTr("Resume (%lld new)"), [count])
    readonly property string shortText: count < 1 ? "" : String(count)
    readonly property bool showLabel: longMetrics.advanceWidth + 15 + 4 + 16 <= roomWidth
    readonly property string accessibilityText: count < 1
        ? qsTr("Paused. Resume.")
        : LanguageManager.fill(qsTr("Paused, %lld new lines. Resume."), [count])

    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    Accessible.name: accessibilityText
    Accessible.onPressAction: if (enabled) clicked()
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: qsTr("macos.terminal_composer_bar.paused_new_output_is_buffering_below_click_to")

    onClicked: model.jumpToLive()

    TextMetrics {
        id: longMetrics
        font: FontScale.captionSemibold
        text: pill.longText
    }

    background: Rectangle {
        radius: height / 2
        color: VovevColor.opacity(VovevTheme.accent, 0.16)
    }
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            SymbolIcon {
                name: "pause.circle.fill"
                size: 11
                font.weight: Font.DemiBold
                color: VovevTheme.accent
            }
            Text {
                objectName: "pausedPillText"
                visible: text.length > 0
                text: pill.showLabel ? pill.longText : pill.shortText
                textFormat: Text.PlainText
                Accessible.ignored: true
                font: FontScale.captionSemibold
                color: VovevTheme.accent
            }
        }
    }
}
