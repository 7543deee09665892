import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit
import Vorlix.LocalServers

// A titled list of port rows; not shown when it has none.
ColumnLayout {
    id: list
    required property LocalServersPage page
    required property int kind
    required property LocalServerPortListModel ports
    required property string title

    visible: ports.count > 0
    spacing: 8

    Text {
        text: list.title
        textFormat: Text.PlainText
        font.family: FontScale.micro.family
        font.pixelSize: FontScale.micro.pixelSize
        font.weight: Font.DemiBold
        color: VovevTheme.textMuted
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Repeater {
        model: list.ports
        delegate: LocalServerPortRow {
            page: list.page
            section: list.kind
        }
    }
}
