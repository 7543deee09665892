import QtQuick
import QtQuick.Controls.Basic
import Qt5Compat.GraphicalEffects
import Vorlix.UiKit

// A short capsule-shaped notice (success, info or error) with an optional
// inline action. It speaks its text to assistive technologies when it comes
// on screen. Texts arrive localised and are shown verbatim.
Control {
    id: toast
    objectName: "vorlix-toast"

    property string text
    // Ok, Muted (for information) or Error.
    property int tone: Tone.Muted
    property var actionTitle: undefined
    property var action: undefined

    readonly property bool hasAction: typeof action === "function"
        && actionTitle !== undefined && actionTitle !== null && actionTitle !== ""
    readonly property color toneColor: (VovevTheme.dark, VovevTheme.accent, VovevTheme.tone(tone))
    readonly property string symbol: tone === Tone.Ok ? "checkmark"
        : tone === Tone.Error ? "exclamationmark.triangle" : "info.circle"

    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
    font: FontScale.toast

    // One alert element that carries the text; its action stays reachable
    // inside it. (A control's own role would be reset by Qt Quick Controls
    // when accessibility comes on, so the content carries it.)
    Component.onCompleted: AccessibilityAnnouncer.announce(content, text)

    contentItem: Row {
        id: content
        spacing: 8
        Accessible.role: Accessible.AlertMessage
        Accessible.name: toast.text
        Accessible.description: AccessibleIdentifiers.describe(toast.objectName)
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: toast.symbol
            size: 12
            color: toast.toneColor
        }
        Text {
            objectName: "toastText"
            anchors.verticalCenter: parent.verticalCenter
            text: toast.text
            textFormat: Text.PlainText
            Accessible.ignored: true
            font: toast.font
            color: toast.toneColor
        }
        GlassLinkButton {
            objectName: "toastAction"
            anchors.verticalCenter: parent.verticalCenter
            visible: toast.hasAction
            text: toast.hasAction ? toast.actionTitle : ""
            onClicked: if (toast.hasAction) toast.action()
        }
    }

    background: Item {
        implicitHeight: 28
        Rectangle {
            id: capsule
            anchors.fill: parent
            radius: height / 2
            color: VovevColor.opacity(VovevTheme.panel, 0.62)
        }
        Item {
            id: material
            anchors.fill: parent
            visible: WallpaperEnvironment.photoLayer !== null && GraphicsInfo.api !== GraphicsInfo.Software
                && GraphicsInfo.api !== GraphicsInfo.Unknown
            layer.enabled: visible
            layer.effect: OpacityMask {
                maskSource: Rectangle { width: material.width; height: material.height; radius: height / 2 }
            }
            GlassMaterial { anchors.fill: parent; opacity: 0.6 }
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: "transparent"
            border.width: 1
            border.color: VovevTheme.hairline
        }
    }
}
