import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.UiKit

// The block a Devices section shows instead of its content (checking, nothing
// there, signed out, not paired, failed): a symbol by tone, a title, a
// message, an optional smaller detail and an optional button.
Item {
    id: state
    enum Tone { Loading, Neutral, Success, Failure }

    property string icon
    property int tone: DeviceSectionState.Tone.Neutral
    property string title
    property string message
    property string detail
    // Shown as given; the button shows only with a title.
    property string actionTitle
    property string actionIdentifier: "device-section-action"
    signal actionTriggered()

    readonly property color symbolColor: tone === DeviceSectionState.Tone.Success ? VovevTheme.statusOk
        : tone === DeviceSectionState.Tone.Failure ? VovevTheme.statusWarn : VovevTheme.textMuted

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 32

    VovevCard { anchors.fill: parent }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Item {
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            Layout.alignment: Qt.AlignTop
            ProgressSpinner {
                objectName: "sectionSpinner"
                anchors.centerIn: parent
                width: 18
                height: 18
                visible: state.tone === DeviceSectionState.Tone.Loading
                running: visible
                Accessible.ignored: true
            }
            SymbolIcon {
                objectName: "sectionIcon"
                anchors.centerIn: parent
                visible: state.tone !== DeviceSectionState.Tone.Loading && state.icon !== ""
                name: state.icon
                size: 17
                color: state.symbolColor
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 4
            Text {
                objectName: "sectionTitle"
                Layout.fillWidth: true
                text: state.title
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                font: FontScale.subtitle
                color: VovevTheme.textPrimary
            }
            Text {
                objectName: "sectionMessage"
                Layout.fillWidth: true
                visible: text !== ""
                text: state.message
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                font: FontScale.caption
                color: VovevTheme.textMuted
            }
            Text {
                id: detailText
                objectName: "sectionDetail"
                Layout.fillWidth: true
                visible: text !== ""
                text: state.detail
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: FontScale.footnote
                color: VovevTheme.textMuted
                HoverHandler { id: detailHover }
                PlainToolTip {
                    visible: detailHover.hovered && detailText.truncated
                    text: state.detail
                }
            }
        }

        GlassButton {
            objectName: state.actionIdentifier
            Accessible.description: AccessibleIdentifiers.describe(objectName)
            Layout.alignment: Qt.AlignTop
            Layout.leftMargin: 8
            visible: state.actionTitle !== ""
            kind: GlassButtonStyle.Quiet
            text: state.actionTitle
            onClicked: state.actionTriggered()
        }
    }
}
