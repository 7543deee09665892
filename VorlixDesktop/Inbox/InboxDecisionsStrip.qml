import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Inbox

// The open decisions above the thread list: a heading with the count, then
// one row per decision; choosing a row hands its index to `selected`.
ColumnLayout {
    id: strip
    property int count: 0
    required property OpenDecisionListModel decisions
    signal selected(int index)

    spacing: 6

    RowLayout {
        objectName: "inbox-decisions-heading"
        Accessible.role: Accessible.Heading
        Accessible.name: heading.text + " " + countText.text
        Accessible.description: AccessibleIdentifiers.describe(objectName)
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        spacing: 4
        readonly property color ink: CardInk.ink(VovevTheme.statusWarn, VovevTheme.textPrimary, VovevTheme.dark)
        SymbolIcon {
            name: "questionmark.circle.fill"
            size: 10
            font.weight: Font.DemiBold
            color: parent.ink
        }
        Text {
            id: heading
            text: qsTr("macos.inbox_view.decisions_heading").toUpperCase()
            textFormat: Text.PlainText
            font: FontScale.micro
            color: parent.ink
            Accessible.ignored: true
        }
        Text {
            id: countText
            text: "(" + strip.count + ")"
            textFormat: Text.PlainText
            font: FontScale.micro
            color: parent.ink
            Accessible.ignored: true
        }
    }

    // However many decisions are open, a few rows' height shows and the rest
    // scroll within it; only the rows in sight are made.
    ListView {
        id: rows
        objectName: "inbox-decisions-list"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, 280)
        clip: true
        spacing: 6
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        model: strip.decisions
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: DecisionStripRow {
            required property int index
            width: rows.width
            onActivated: strip.selected(index)
        }
    }
}
