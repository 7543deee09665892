import QtQuick
import QtWebChannel
import QtWebEngine
import Vorlix.Foundation
import Vorlix.LiveTerminal

// The web view of one live terminal: the terminal page of the app's
// resources on a transparent background, with the "termHost" bridge on a web
// channel. Navigation is the host's decision; a click in the view is the
// user's own gesture that lets a web link open. A page that is missing or
// whose web process ended shows why and takes no more keys.
Item {
    id: root

    anchors.fill: parent

    required property TerminalPageHost host
    // What assistive technologies call the terminal (its pane's name).
    property string accessibleName: ""
    // On screen; a page kept while another pane shows is not.
    property bool shown: true
    // Loaded ahead for the next pane opened, unseen until one takes it.
    property bool spare: false
    // Taken from its shelf, where it was already visible: it gets the keyboard as a view that shows does.
    onSpareChanged: if (!spare) Qt.callLater(root.reclaimKeyboard)
    onAccessibleNameChanged: host.setAccessibleName(accessibleName)
    Component.onCompleted: host.setAccessibleName(accessibleName)

    // Gives the keyboard to the terminal (after a control laid over it took it).
    function focusTerminal() {
        web.forceActiveFocus()
    }

    // A keyboard left where no one sees it (on the window itself, the control
    // that held it gone, a pop-up closed, a page unloaded; or on a control now
    // hidden, the terminal of the pane shown before) comes to the terminal on
    // screen, once whatever moved it has settled, or once the terminal shows.
    function reclaimKeyboard() {
        const window = root.Window.window
        if (!window || !window.active || !root.shown || root.spare || !web.visible || !web.enabled)
            return
        const focused = window.activeFocusItem
        if (focused === window.contentItem || (focused !== null && !focused.visible))
            web.forceActiveFocus()
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            Qt.callLater(root.reclaimKeyboard)
        }
    }

    WebEngineView {
        id: web

        objectName: root.spare ? "spareTerminalWebView" : root.shown ? "terminalWebView" : "keptTerminalWebView"
        anchors.fill: parent
        // The page's accessible tree tells no one whether it is on screen
        // (it reads as showing, its document as focused): a page not shown
        // leaves the tree.
        Accessible.ignored: !root.shown
        backgroundColor: "transparent"
        enabled: root.host.pageAlive
        webChannel: channel
        settings.javascriptCanOpenWindows: false
        settings.localContentCanAccessRemoteUrls: false
        settings.localContentCanAccessFileUrls: false
        settings.pluginsEnabled: false
        settings.showScrollBars: false
        settings.focusOnNavigationEnabled: false

        onNavigationRequested: function (request) {
            if (root.host.acceptNavigation(request.url, request.isMainFrame))
                request.accept()
            else
                request.reject()
        }
        onNewWindowRequested: function (request) {
            root.host.openRequested(request.requestedUrl)
        }
        onLoadingChanged: function (info) {
            root.host.loadingChanged(info.status === WebEngineView.LoadStartedStatus, info.url)
        }
        onRenderProcessTerminated: function (status, exitCode) {
            root.host.renderProcessTerminated(status, exitCode)
        }
        onContextMenuRequested: function (request) {
            request.accepted = true
        }
        onActiveFocusChanged: root.host.setKeyboardFocus(activeFocus)
        onVisibleChanged: if (visible) Qt.callLater(root.reclaimKeyboard)
        onWidthChanged: root.host.viewportChanged()
        onHeightChanged: root.host.viewportChanged()

        Component.onCompleted: {
            userScripts.insert(root.host.documentStartScript)
            channel.registerObject("termHost", root.host.bridge)
            if (root.host.pageState === TerminalPageHost.Loading)
                url = root.host.pageUrl
        }
    }

    WebChannel {
        id: channel
    }

    // Keys and middle clicks aimed at the page go to the terminal's input first.
    TerminalKeyCapture {
        view: web
        input: root.host.input
    }

    // Above the page without taking its clicks: notes each press as a gesture.
    Item {
        anchors.fill: parent

        PointHandler {
            acceptedButtons: Qt.LeftButton | Qt.MiddleButton
            onActiveChanged: if (active) root.host.noteUserGesture()
        }
    }

    Text {
        anchors.centerIn: parent
        width: parent.width - 48
        visible: root.host.problemKey !== ""
        text: qsTr(root.host.problemKey)
        textFormat: Text.PlainText
        Accessible.name: text
        Accessible.ignored: !root.shown
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        color: "#E6E8EC"
        font.pixelSize: 13
    }

    Connections {
        target: root.host.runner

        // The page posts the script's value on its bridge: no result callback
        // here, which would need this view's QML context to be alive still.
        function onRunRequested(ticket, script) {
            web.runJavaScript(script)
        }
    }

    Connections {
        target: root.host

        function onFocusRequested() {
            root.focusTerminal()
        }
        function onTornDown() {
            channel.deregisterObject(root.host.bridge)
            web.stop()
            web.url = "about:blank"
        }
    }
}
