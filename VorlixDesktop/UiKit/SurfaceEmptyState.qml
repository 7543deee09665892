import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// What a page shows when it has nothing to list, is signed out or cannot
// load: a large symbol, a title, an explanation and up to two buttons. Its
// compact form is one short row in a card, for a state that stands inside a
// section of a page: a small symbol coloured by its tone (a spinner while
// busy), the title with the message and a detail under it, and the primary
// button small and quiet beside them.
Item {
    id: emptyState
    property string icon
    property string title
    property string message
    property var actionTitle: undefined
    property var actionIcon: undefined
    property var action: undefined
    property var secondaryTitle: undefined
    property var secondaryAction: undefined
    // The primary button's object name (tests and accessibility find it by it).
    property string actionName: "emptyStatePrimary"
    property bool compact: false
    // The compact form's symbol colour, and its spinner instead of the symbol.
    property int tone: Tone.Muted
    property bool busy: false
    // Smaller text under the compact form's message, at most two lines.
    property string detail

    readonly property bool hasPrimary: typeof action === "function" && actionTitle !== undefined && actionTitle !== null
    readonly property bool hasSecondary: typeof secondaryAction === "function"
        && secondaryTitle !== undefined && secondaryTitle !== null

    implicitWidth: compact ? compactRow.implicitWidth : stack.implicitWidth + 48
    implicitHeight: compact ? compactRow.implicitHeight : stack.implicitHeight + 48

    ColumnLayout {
        id: stack
        visible: !emptyState.compact
        anchors.centerIn: parent
        width: Math.min(implicitWidth, Math.max(0, emptyState.width - 48))
        spacing: 12

        SymbolIcon {
            objectName: "emptyStateIcon"
            Layout.alignment: Qt.AlignHCenter
            name: emptyState.icon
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
                text: emptyState.title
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
                text: TextBounds.bounded(emptyState.message).shown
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
            objectName: emptyState.compact ? "" : emptyState.actionName
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            visible: emptyState.hasPrimary
            kind: GlassButtonStyle.Prominent
            text: emptyState.hasPrimary ? emptyState.actionTitle : ""
            iconName: emptyState.actionIcon !== undefined && emptyState.actionIcon !== null ? emptyState.actionIcon : "arrow.right.circle.fill"
            onClicked: if (emptyState.hasPrimary) emptyState.action()
        }
        GlassButton {
            objectName: "emptyStateSecondary"
            Layout.alignment: Qt.AlignHCenter
            visible: emptyState.hasSecondary
            kind: GlassButtonStyle.Quiet
            text: emptyState.hasSecondary ? emptyState.secondaryTitle : ""
            onClicked: if (emptyState.hasSecondary) emptyState.secondaryAction()
        }
    }

    Loader {
        id: compactRow
        anchors.fill: parent
        active: emptyState.compact
        sourceComponent: Item {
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
                        visible: emptyState.busy
                        running: visible
                        Accessible.ignored: true
                    }
                    SymbolIcon {
                        objectName: "sectionIcon"
                        anchors.centerIn: parent
                        visible: !emptyState.busy && emptyState.icon !== ""
                        name: emptyState.icon
                        size: 17
                        // Read again when the theme changes.
                        color: (VovevTheme.dark, VovevTheme.accent, VovevTheme.tone(emptyState.tone))
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 4
                    Text {
                        objectName: "sectionTitle"
                        Layout.fillWidth: true
                        text: emptyState.title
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
                        text: TextBounds.bounded(emptyState.message).shown
                        textFormat: Text.PlainText
                        Accessible.name: TextBounds.name(text)
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        maximumLineCount: 10
                        elide: Text.ElideRight
                        font: FontScale.caption
                        color: VovevTheme.textMuted
                    }
                    Text {
                        id: detailText
                        objectName: "sectionDetail"
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: TextBounds.bounded(emptyState.detail).shown
                        textFormat: Text.PlainText
                        Accessible.name: TextBounds.name(text)
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font: FontScale.footnote
                        color: VovevTheme.textMuted
                        HoverHandler { id: detailHover }
                        PlainToolTip {
                            visible: detailHover.hovered && detailText.truncated
                            text: detailText.text
                        }
                    }
                }

                GlassButton {
                    objectName: emptyState.actionName
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    Layout.alignment: Qt.AlignTop
                    Layout.leftMargin: 8
                    visible: emptyState.hasPrimary
                    kind: GlassButtonStyle.Quiet
                    text: emptyState.hasPrimary ? emptyState.actionTitle : ""
                    onClicked: if (emptyState.hasPrimary) emptyState.action()
                }
            }
        }
    }
}
