import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Setup

// One readiness row: a status symbol, the title with an optional badge, the
// detail and an optional action link. The symbol and the title's colour
// follow the status; a row leaving or entering "pending" fades.
Rectangle {
    id: row
    // "pending", "active", "waiting", "done" or "failed".
    property string status: "pending"
    property string title
    property string detail
    property string actionTitle
    property string badge
    // Kept with the row; the leading symbol follows the status.
    property string icon
    signal actionTriggered()

    readonly property bool pending: status === "pending"
    implicitWidth: 400
    implicitHeight: layout.implicitHeight + 24
    color: VovevTheme.hoverFill
    border.width: 1
    border.color: VovevTheme.hairline
    opacity: pending ? 0.92 : 1
    Behavior on opacity { NumberAnimation { duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad } }

    Accessible.role: Accessible.Grouping
    Accessible.name: title
    Accessible.description: AccessibleIdentifiers.describe(objectName, detail)

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 12
        spacing: 14
        Item {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 24
            implicitHeight: 24
            BusyIndicator {
                anchors.centerIn: parent
                width: 18
                height: 18
                running: row.status === "active"
                visible: running
            }
            SymbolIcon {
                objectName: "rowStatusSymbol"
                anchors.centerIn: parent
                visible: row.status !== "active"
                name: SetupLook.rowSymbol(row.status)
                size: FontScale.iconStatus.pixelSize
                color: (VovevTheme.dark, VovevTheme.accent, VovevTheme.tone(SetupLook.rowTone(row.status)))
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                spacing: 6
                Layout.fillWidth: true
                Text {
                    objectName: "rowTitle"
                    text: row.title
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.subtitle
                    color: row.pending ? VovevTheme.textMuted : VovevTheme.textPrimary
                }
                Rectangle {
                    visible: row.badge !== ""
                    implicitWidth: badgeText.implicitWidth + 12
                    implicitHeight: badgeText.implicitHeight + 4
                    radius: height / 2
                    color: VovevTheme.pressedFill
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: row.badge
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font: FontScale.micro
                        color: VovevTheme.textMuted
                    }
                }
                Item { Layout.fillWidth: true }
            }
            Text {
                objectName: "rowDetail"
                Layout.fillWidth: true
                text: row.detail
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                font: FontScale.bodyRegular
                color: VovevTheme.textMuted
            }
            GlassLinkButton {
                objectName: "rowAction"
                Layout.topMargin: 2
                visible: row.actionTitle !== ""
                text: row.actionTitle
                onClicked: row.actionTriggered()
            }
        }
    }
}
