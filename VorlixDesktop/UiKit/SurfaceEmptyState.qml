import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// What a page shows when it has nothing to list, is signed out or cannot
// load: a large symbol, a title, an explanation and up to two buttons.
Item {
    id: state
    property string icon
    property string title
    property string message
    property var actionTitle: undefined
    property var actionIcon: undefined
    property var action: undefined
    property var secondaryTitle: undefined
    property var secondaryAction: undefined

    readonly property bool hasPrimary: typeof action === "function" && actionTitle !== undefined && actionTitle !== null
    readonly property bool hasSecondary: typeof secondaryAction === "function"
        && secondaryTitle !== undefined && secondaryTitle !== null

    implicitWidth: stack.implicitWidth + 48
    implicitHeight: stack.implicitHeight + 48

    ColumnLayout {
        id: stack
        anchors.centerIn: parent
        width: Math.min(implicitWidth, Math.max(0, state.width - 48))
        spacing: 12

        SymbolIcon {
            objectName: "emptyStateIcon"
            Layout.alignment: Qt.AlignHCenter
            name: state.icon
            size: 38
            color: VovevTheme.textMuted
        }
        // The texts take the column's width, at most 320: a width given to
        // them, not their own, so a title that wraps is measured as drawn.
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 320
            Layout.preferredWidth: Math.min(320, Math.max(titleText.implicitWidth, messageText.implicitWidth))
            spacing: 4
            Text {
                id: titleText
                objectName: "emptyStateTitle"
                Layout.fillWidth: true
                text: state.title
                textFormat: Text.PlainText
                Accessible.name: text
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                font: FontScale.subtitle
                color: VovevTheme.textPrimary
            }
            // A message from outside (a relay's refusal) can be long: it is
            // laid out bounded and at most ten lines high, ending in "…", so
            // the title and the buttons stay in the window.
            Text {
                id: messageText
                objectName: "emptyStateMessage"
                Layout.fillWidth: true
                text: TextBounds.bounded(state.message).shown
                textFormat: Text.PlainText
                Accessible.name: TextBounds.name(text)
                horizontalAlignment: Text.AlignHCenter
                // A path or a word too long for the line breaks where it must.
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 10
                elide: Text.ElideRight
                font: FontScale.caption
                color: VovevTheme.textMuted
            }
        }
        GlassButton {
            objectName: "emptyStatePrimary"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            visible: state.hasPrimary
            kind: GlassButtonStyle.Prominent
            text: state.hasPrimary ? state.actionTitle : ""
            iconName: state.actionIcon !== undefined && state.actionIcon !== null ? state.actionIcon : "arrow.right.circle.fill"
            onClicked: if (state.hasPrimary) state.action()
        }
        GlassButton {
            objectName: "emptyStateSecondary"
            Layout.alignment: Qt.AlignHCenter
            visible: state.hasSecondary
            kind: GlassButtonStyle.Quiet
            text: state.hasSecondary ? state.secondaryTitle : ""
            onClicked: if (state.hasSecondary) state.secondaryAction()
        }
    }
}
