import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// One card of the appearance page: its title in capitals above the content,
// 16 points of room on every side, on the shared card surface (glass over a
// wallpaper, a plain panel otherwise).
Item {
    id: card
    property string title
    default property alias content: body.data
    implicitHeight: column.implicitHeight + 32

    VovevCard { anchors.fill: parent }
    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: Math.max(0, card.width - 32)
        spacing: 10
        Text {
            text: card.title.toUpperCase()
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: card.title
            font: FontScale.captionSemibold
            color: VovevTheme.textMuted
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 10
        }
    }
}
