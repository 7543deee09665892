import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.UiKit
import Vorlix.Teams

// One confirmation of the Agent Team page over the page: a title, a message,
// an optional name field, the confirming button and Cancel. Confirming
// reports `confirmed` and leaves the closing to the page (which may ask
// again); any other way of ending it (Cancel, Escape, a click outside)
// reports `ended`, unless the page closed it itself.
Popup {
    id: dialog
    // Open while true; ending it any other way reports `ended`.
    property bool shown: false
    property string title
    property string message
    property bool destructive: false
    property string confirmText
    property bool confirmEnabled: true
    property string cancelText
    property bool hasField: false
    property string fieldText
    property string fieldPlaceholder
    signal confirmed()
    signal fieldEdited(string text)
    signal ended()

    modal: true
    focus: true
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(24, (parent.height - height) / 3) : 0
    width: 380
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onShownChanged: shown ? open() : close()
    // The keyboard on its field, or else its first button.
    onOpened: KeyboardFocus.takeFirst(contentItem)
    Component.onCompleted: if (shown) open()
    // Closed because `shown` went false, the page knows already: reporting it
    // then would change `shown` again while it is being set.
    onClosed: if (dialog.shown) dialog.ended()

    background: VovevCard {}
    contentItem: ColumnLayout {
        spacing: 10
        Text {
            objectName: "crewDialogTitle"
            Layout.fillWidth: true
            text: dialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Layout.preferredHeight: implicitHeight
            font: FontScale.subtitle
            color: VovevTheme.textPrimary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        CrewTextField {
            objectName: "crewDialogField"
            visible: dialog.hasField
            Layout.fillWidth: true
            placeholderText: dialog.fieldPlaceholder
            text: dialog.fieldText
            onTextEdited: dialog.fieldEdited(text)
            onAccepted: if (dialog.confirmEnabled) dialog.confirmed()
        }
        Text {
            objectName: "crewDialogMessage"
            Layout.fillWidth: true
            visible: text !== ""
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Layout.preferredHeight: implicitHeight
            font: FontScale.caption
            color: VovevTheme.textMuted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.topMargin: 6
            Layout.alignment: Qt.AlignRight
            spacing: 8
            GlassButton {
                objectName: "crewDialogCancel"
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                kind: GlassButtonStyle.Quiet
                text: dialog.cancelText
                onClicked: dialog.close()
            }
            GlassButton {
                objectName: "crewDialogConfirm"
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                kind: GlassButtonStyle.Prominent
                text: dialog.confirmText
                enabled: dialog.confirmEnabled
                onClicked: dialog.confirmed()
            }
        }
    }
}
