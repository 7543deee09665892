import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.UiKit

// A segmented picker: one button per option, the chosen one filled. Each
// segment is a radio button to assistive technologies. `chosen(index)` asks
// the owner to change `currentIndex`, which follows its binding.
Rectangle {
    id: picker
    required property var options          // the segments' texts
    property int currentIndex: 0
    property string identifier: ""
    signal chosen(int index)

    implicitHeight: 26
    implicitWidth: segments.implicitWidth + 4
    radius: 6
    color: VovevTheme.chipFill
    border.width: 1
    border.color: VovevTheme.hairline

    RowLayout {
        id: segments
        anchors.fill: parent
        anchors.margins: 2
        spacing: 2
        Repeater {
            model: picker.options
            delegate: AbstractButton {
                id: segment
                required property string modelData
                required property int index
                readonly property bool isCurrent: index === picker.currentIndex
                objectName: picker.identifier + "-" + index
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitWidth: label.implicitWidth + 20
                checkable: true
                checked: isCurrent
                focusPolicy: Qt.TabFocus
                // Read by the kit's accessible view of a control, where
                // `Accessible.role` does not hold.
                readonly property int accessibleRole: Accessible.RadioButton
                Accessible.name: modelData
                Accessible.description: AccessibleIdentifiers.describe(picker.identifier)
                Accessible.onPressAction: picker.chosen(index)
                onClicked: {
                    checked = Qt.binding(() => segment.isCurrent)
                    if (!isCurrent)
                        picker.chosen(index)
                }
                background: Rectangle {
                    radius: 4
                    color: segment.isCurrent ? VovevTheme.accent : (segment.hovered ? VovevTheme.hoverFill : "transparent")
                    FocusRing {
                        shown: segment.visualFocus
                        border.color: segment.isCurrent ? VovevTheme.textPrimary : VovevTheme.accent
                    }
                }
                contentItem: Text {
                    id: label
                    text: segment.modelData
                    textFormat: Text.PlainText
                    font: FontScale.captionSemibold
                    color: segment.isCurrent ? VovevTheme.base : VovevTheme.textPrimary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
            }
        }
    }
}
