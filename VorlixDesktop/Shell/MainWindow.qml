import QtQuick
import QtQuick.Window

Window {
    id: root
    objectName: "mainWindow"
    title: "Vorlix"
    width: 1100
    height: 720
    minimumWidth: 720
    minimumHeight: 480
    visible: false
    color: "#1c1d22"

    Text {
        anchors.centerIn: parent
        text: "Vorlix"
        color: "#e8e8ef"
        font.pixelSize: 28
        textFormat: Text.PlainText
    }
}
