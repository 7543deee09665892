import QtQuick
import Vorlix.UiKit

// Limits page content to a reading column at most 860 points wide, centred
// and at the top of the full width offered; inside the column the content is
// placed by `alignment`. `columnWidth` reports the column's actual width.
Item {
    id: page
    property int alignment: Qt.AlignTop | Qt.AlignHCenter
    default property alias content: column.data
    readonly property alias columnWidth: column.width
    readonly property real maximumColumnWidth: 860

    implicitHeight: column.childrenRect.height
    width: parent ? parent.width : 0

    Item {
        id: column
        objectName: "readingColumn"
        width: Math.min(page.width, page.maximumColumnWidth)
        height: Math.max(page.height, childrenRect.height)
        x: (page.width - width) / 2
        y: 0
        onChildrenChanged: page.place()
        onWidthChanged: page.place()
        onHeightChanged: page.place()
    }

    // Children without a width of their own when first placed fill the
    // column from then on: an implicit width that comes later (a positioner's
    // does) must not leave them at the width the column had then.
    property var filling: []

    function place() {
        for (let i = 0; i < column.children.length; ++i) {
            const child = column.children[i]
            if (child.implicitWidth <= 0 && filling.indexOf(child) < 0)
                filling.push(child)
            const fills = filling.indexOf(child) >= 0
            const w = fills ? column.width : Math.min(child.implicitWidth, column.width)
            if (fills)
                child.width = column.width
            if (alignment & Qt.AlignLeft)
                child.x = 0
            else if (alignment & Qt.AlignRight)
                child.x = column.width - w
            else
                child.x = (column.width - w) / 2
            if (alignment & Qt.AlignBottom)
                child.y = column.height - child.height
            else if (alignment & Qt.AlignVCenter)
                child.y = (column.height - child.height) / 2
            else
                child.y = 0
        }
    }
    onAlignmentChanged: place()
}
