import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.UiKit

// The frame of the setup pages: a column at most `maxWidth` wide on the
// kit's card surface, placed by `alignment` in the whole page, the root of a
// glass window. With a footer the body scrolls and the footer bar stays under
// it; without one the content is laid out as it is.
GlassWindowRoot {
    id: scaffold
    surface: "setup-page-scaffold"
    property real maxWidth: 640
    // The page's name, for its scroll bar.
    property string title: ""
    property int alignment: Qt.AlignCenter
    default property alias content: body.data
    property Component footer: null

    Item {
        id: frame
        anchors.fill: parent
        FocusScrollFollower { flickable: scroller.contentItem }
        VovevCard {
            id: card
            cornerRadius: 0
            width: Math.min(scaffold.maxWidth, frame.width)
            height: Math.min(frame.height, column.implicitHeight)
            x: (scaffold.alignment & Qt.AlignLeft) ? 0
               : (scaffold.alignment & Qt.AlignRight) ? frame.width - width : (frame.width - width) / 2
            y: (scaffold.alignment & Qt.AlignTop) ? 0
               : (scaffold.alignment & Qt.AlignBottom) ? frame.height - height : Math.max(0, (frame.height - height) / 2)

            ColumnLayout {
                id: column
                anchors.fill: parent
                spacing: 0
                ScrollView {
                    id: scroller
                    objectName: "setupScaffoldBody"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    implicitHeight: body.implicitHeight + 48
                    contentWidth: availableWidth
                    clip: true
                    ScrollBar.vertical: ScrollBar {
                        Accessible.name: scaffold.title
                        policy: ScrollBar.AsNeeded
                    }
                    ScrollBar.horizontal: ScrollBar {
                        Accessible.name: scaffold.title
                        policy: ScrollBar.AlwaysOff
                    }
                    Item {
                        width: scroller.availableWidth
                        implicitHeight: body.implicitHeight + 48
                        Item {
                            id: body
                            x: 24
                            y: 24
                            width: parent.width - 48
                            implicitHeight: childrenRect.height
                        }
                    }
                }
                Loader {
                    objectName: "setupScaffoldFooter"
                    Layout.fillWidth: true
                    active: scaffold.footer !== null
                    visible: active
                    sourceComponent: Rectangle {
                        implicitHeight: footerContent.implicitHeight + 24
                        color: VovevColor.opacity(VovevTheme.hoverFill, 0.3)
                        Loader {
                            id: footerContent
                            x: 24
                            y: 12
                            width: parent.width - 48
                            sourceComponent: scaffold.footer
                        }
                    }
                }
            }
        }
    }
}
