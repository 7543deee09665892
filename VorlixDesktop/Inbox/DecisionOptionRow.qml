import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Inbox

// One option of a decision card: "key · label", its mark (chosen, or
// recommended while open) and, while open, its reason. A button while the
// decision can be answered; a plain row otherwise.
AbstractButton {
    id: row
    required property cardOption option
    property bool cardIsOpen: false
    property bool answerable: false
    property color kindColor: VovevTheme.accent
    property color kindInk: VovevTheme.textPrimary
    signal picked()

    readonly property bool highlighted: option.isChosen || (option.isRecommended && cardIsOpen)
    readonly property bool muted: !cardIsOpen && !option.isChosen
    readonly property string mark: option.isChosen ? qsTr("macos.inbox_view.decision_chosen")
        : option.isRecommended && cardIsOpen ? qsTr("macos.inbox_view.decision_recommended") : ""


    HeldPlace { id: place; item: row }

    objectName: "decision-option-" + option.key
    enabled: answerable
    focusPolicy: answerable ? Qt.TabFocus : Qt.NoFocus
    hoverEnabled: answerable
    implicitHeight: Math.max(28, content.implicitHeight + 8)
    leftPadding: 8
    rightPadding: 8
    Accessible.role: answerable ? Accessible.Button : Accessible.StaticText
    Accessible.name: OutsideName.shown(option.key + " \u00B7 " + option.label) + (mark !== "" ? " (" + mark + ")" : "")
    Accessible.description: AccessibleIdentifiers.describe(objectName,
        answerable ? qsTr("macos.inbox_view.decision_confirm_hint") : "")
    Accessible.onPressAction: if (answerable) picked()
    onPressed: place.pressStarted()
    onClicked: if (place.takePress()) picked()

    background: Rectangle {
        radius: 8
        color: row.highlighted ? VovevColor.opacity(row.kindColor, 0.12)
            : row.hovered ? VovevTheme.hoverFill : "transparent"
        border.width: 1
        border.color: row.highlighted ? row.kindInk : VovevTheme.hairline
    }

    contentItem: Item {
        id: content
        implicitHeight: Math.max(label.implicitHeight, why.visible ? why.implicitHeight : 0)
        readonly property color textColor: row.muted ? VovevTheme.textMuted : VovevTheme.textPrimary
        Text {
            id: label
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width - (why.visible ? why.width + 8 : 0)
                            - (markText.visible ? markText.implicitWidth + 4 : 0))
            text: OutsideName.shown(row.option.key + " \u00B7 " + row.option.label)
            textFormat: Text.PlainText
            font: FontScale.body
            color: content.textColor
            elide: Text.ElideRight
        }
        Text {
            id: markText
            visible: row.mark !== ""
            anchors.left: label.right
            anchors.leftMargin: 4
            anchors.baseline: label.baseline
            text: row.mark
            textFormat: Text.PlainText
            font: FontScale.caption
            color: content.textColor
        }
        Text {
            id: why
            visible: row.cardIsOpen && row.option.hasWhy
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width * 0.45)
            text: row.option.why
            textFormat: Text.PlainText
            font: FontScale.footnote
            color: VovevTheme.textMuted
            elide: Text.ElideRight
            maximumLineCount: 1
            HoverHandler { id: whyHover }
            PlainToolTip { visible: whyHover.hovered; text: row.option.why }
        }
    }
}
