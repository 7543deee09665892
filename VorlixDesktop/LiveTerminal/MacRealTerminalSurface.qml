import QtQuick
import QtQuick.Controls.Basic
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.LiveTerminal

// The terminal surface of one pane: the canvas, the web terminal view, the
// transport status overlay, the takeover chrome, and the copy-mode pill and
// border. Everything it shows comes from its store.
Item {
    id: surface

    required property MacRealTerminalSurfaceStore store
    // The pane's name, for assistive technologies.
    property string paneName: ""

    // On screen; a surface kept while another pane shows is not.
    property bool shown: true

    Component.onDestruction: store.disappeared()
    onShownChanged: shown ? store.appeared() : store.disappeared()

    // The canvas under the page. A backdrop beneath that draws it into its own
    // picture (`canvasColor`) takes it over: each frame of the page then
    // redraws one layer under it, not two.
    readonly property color canvasColor: VovevColor.opacity(VovevTheme.terminalCanvasFill, store.canvasOpacity)
    property bool drawsCanvas: true

    Rectangle {
        anchors.fill: parent
        visible: surface.drawsCanvas
        color: surface.canvasColor
    }

    // The web view: the one of a page loaded ahead when the store took one,
    // else a view of its own that loads the page.
    Item {
        id: pageSlot
        anchors.fill: parent
        onWidthChanged: surface.store.view.setViewportSize(Qt.size(width, height))
        onHeightChanged: surface.store.view.setViewportSize(Qt.size(width, height))
    }
    property Item terminal: null
    Component.onCompleted: {
        let view = store.view.takeLoadedView(pageSlot)
        if (view !== null)
            view.spare = false
        else
            view = TerminalViewMaker.make(pageSlot, { host: store.view.host, shown: surface.shown })
        terminal = view
        if (shown)
            store.appeared()
    }
    Binding {
        target: surface.terminal
        when: surface.terminal !== null
        property: "shown"
        value: surface.shown
    }
    Binding {
        target: surface.terminal
        when: surface.terminal !== null
        property: "accessibleName"
        value: surface.paneName
    }

    MacTerminalTransportStatusOverlay {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        status: surface.store.status
        surfaceShown: surface.shown
        onActionTriggered: surface.store.runStatusAction()
    }

    MacTakeoverChromeOverlay {
        anchors.fill: parent
        store: surface.store
        onTerminalFocusWanted: if (surface.terminal !== null) surface.terminal.focusTerminal()
    }

    Button {
        objectName: "macRealTerminalCopyExitButton"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.bottomMargin: 12
        visible: surface.store.copyMode
        leftPadding: 12
        rightPadding: 12
        topPadding: 5
        bottomPadding: 5
        onClicked: surface.store.resumeLive()
        contentItem: Row {
            spacing: 5
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: VovevTheme.statusOk
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("macos.mac_real_terminal_surface.live")
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: VovevTheme.textPrimaryOnDarkWallpaperIsland
            }
        }
        background: Rectangle {
            radius: height / 2
            color: Qt.rgba(0, 0, 0, surface.store.copyPillOpacity)
        }
    }

    Rectangle {
        objectName: "copyModeBorder"
        anchors.fill: parent
        color: "transparent"
        border.width: 2
        border.color: VovevTheme.statusWarn
        opacity: surface.store.copyMode ? 0.9 : 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }
}
