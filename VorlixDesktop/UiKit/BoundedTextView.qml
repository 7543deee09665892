import QtQuick
import Vorlix.UiKit

// An outside text that may be long, laid out bounded: the first part of a
// BoundedText as selectable, wrapping plain text and, when some was left
// out, a line that says how much shows with "Show all", which the owner
// answers (by opening the whole text as a file). Assistive technology reads
// it by its short head.
Column {
    id: view
    required property boundedText content
    property font font: FontScale.footnote
    property color color: VovevTheme.textPrimary
    // Where "Show all" can be answered; without it only the note shows.
    property bool offersShowAll: true
    signal showAllRequested()

    spacing: 3

    TextEdit {
        objectName: "boundedTextShown"
        width: view.width
        text: view.content.shown
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font: view.font
        color: view.color
        selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
        Accessible.role: Accessible.StaticText
        Accessible.name: view.content.accessibleName
    }
    Flow {
        visible: view.content.isCut
        width: view.width
        spacing: 6
        Text {
            objectName: "boundedTextNote"
            text: view.content.isCut ? TextBounds.cutNote(qsTr("uikit.bounded_text.cut_note"), view.content) : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            width: Math.min(implicitWidth, view.width)
            font: FontScale.micro
            color: VovevTheme.textMuted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        GlassLinkButton {
            objectName: "boundedTextShowAll"
            visible: view.offersShowAll
            font: FontScale.micro
            text: qsTr("uikit.bounded_text.show_all")
            onClicked: view.showAllRequested()
        }
    }
}
