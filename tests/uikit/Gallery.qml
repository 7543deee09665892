import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// Review fixture: every control and surface of the kit on one glass root.
Item {
    id: gallery
    property bool dark: false
    // The failures the failure rows show (RelayFailure values, given by the test).
    property var badGateway
    property var timedOut
    width: 1280
    height: 980
    VovevTheme.scheme: dark ? VovevTheme.Dark : VovevTheme.Light

    component SectionTitle: Text {
        textFormat: Text.PlainText
        font: FontScale.sectionTitle
        color: VovevTheme.foreground
    }
    component Caption: Text {
        textFormat: Text.PlainText
        font: FontScale.caption
        color: VovevTheme.textMuted
        wrapMode: Text.Wrap
    }
    component Section: Item {
        id: section
        property string title
        default property alias body: bodyColumn.data
        Layout.fillWidth: true
        implicitHeight: bodyColumn.implicitHeight + 58
        VovevCard { anchors.fill: parent }
        SectionTitle {
            x: 16
            y: 14
            text: section.title
        }
        ColumnLayout {
            id: bodyColumn
            x: 16
            y: 44
            width: section.width - 32
            spacing: 10
        }
    }
    component Swatch: Column {
        property color swatch
        property string label
        spacing: 3
        Rectangle {
            width: 46
            height: 22
            color: parent.swatch
            border.width: 1
            border.color: VovevTheme.hairline
        }
        Text {
            text: parent.label
            textFormat: Text.PlainText
            font: FontScale.footnote
            color: VovevTheme.textMuted
        }
    }

    Rectangle {
        anchors.fill: parent
        color: VovevTheme.base
    }

    GlassWindowRoot {
        id: root
        anchors.fill: parent
        surface: "uikit-gallery"

        Item {
            id: header
            width: parent.width
            height: 52
            VovevHeaderBand { anchors.fill: parent; edgeHighlight: true }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                spacing: 12
                Text {
                    text: "Vorlix UI kit"
                    textFormat: Text.PlainText
                    font: FontScale.title
                    color: VovevTheme.foreground
                }
                Caption {
                    Layout.fillWidth: true
                    text: (gallery.dark ? "Dark" : "Light") + " scheme · "
                        + (WallpaperEnvironment.active ? "terminal wallpaper" : "plain backdrop")
                }
                GlassButton { text: "Restart Daemon"; compact: true; iconName: "arrow.clockwise" }
                GlassButton { text: "Check for Updates"; kind: GlassButtonStyle.Prominent; compact: true }
            }
            GlassHairlineDivider { anchors.bottom: parent.bottom }
        }

        RowLayout {
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 20
            spacing: 16
            readonly property real columnWidth: (width - 2 * spacing) / 3

            ColumnLayout {
                Layout.preferredWidth: parent.columnWidth
                Layout.maximumWidth: parent.columnWidth
                Layout.alignment: Qt.AlignTop
                spacing: 16

                Section {
                    title: "Buttons"
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        GlassButton { text: "Pair Device"; kind: GlassButtonStyle.Prominent }
                        GlassButton { text: "Show Log" }
                        GlassButton { text: "Disabled"; kind: GlassButtonStyle.Prominent; enabled: false }
                        GlassButton { text: "Disabled"; enabled: false }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        GlassButton { text: "Compact"; kind: GlassButtonStyle.Prominent; compact: true }
                        GlassButton { text: "Compact"; compact: true }
                        GlassButton { text: "Open"; rowControl: GlassButtonStyle.TextRowControl }
                        GlassButton { iconName: "gearshape"; rowControl: GlassButtonStyle.IconRowControl }
                        GlassButton { iconName: "xmark"; rowControl: GlassButtonStyle.IconRowControl }
                    }
                    GlassHairlineDivider {}
                    RowLayout {
                        spacing: 16
                        GlassLinkButton { text: "Open the relay board" }
                        GlassLinkButton { text: "Unavailable link"; enabled: false }
                    }
                    Caption { text: "Shortcut hints read Ctrl+Shift+R, never a bare Ctrl chord." }
                }

                Section {
                    title: "Notices"
                    VorlixToast { text: "Settings saved"; tone: Tone.Ok }
                    VorlixToast { text: "Daemon is starting"; tone: Tone.Muted }
                    VorlixToast {
                        text: "Could not reach the relay"
                        tone: Tone.Error
                        actionTitle: "Retry"
                        action: function() {}
                    }
                    StatusBanner {
                        tone: Tone.Warn
                        icon: "exclamationmark.triangle"
                        message: "tmux is older than 3.2. Live panes still work, but resizing may lag until it is updated."
                    }
                    StatusBanner {
                        tone: Tone.Error
                        icon: "xmark.circle"
                        message: "The daemon stopped unexpectedly."
                    }
                }
            }

            ColumnLayout {
                Layout.preferredWidth: parent.columnWidth
                Layout.maximumWidth: parent.columnWidth
                Layout.alignment: Qt.AlignTop
                spacing: 16

                Section {
                    title: "Failures"
                    ActionableFailureRow {
                        Layout.fillWidth: true
                        failure: gallery.badGateway
                        retry: function() {}
                    }
                    ActionableFailureRow {
                        Layout.fillWidth: true
                        failure: gallery.timedOut
                    }
                }

                Section {
                    title: "Empty state"
                    SurfaceEmptyState {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 236
                        icon: "tray"
                        title: "No messages yet"
                        message: "Messages from your agents show up here as soon as they arrive."
                        actionTitle: "Create an Agent Team"
                        action: function() {}
                        secondaryTitle: "Learn more"
                        secondaryAction: function() {}
                    }
                }

                Section {
                    title: "Modal"
                    Item {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 150
                        clip: true
                        Column {
                            anchors.fill: parent
                            anchors.margins: 10
                            spacing: 6
                            Repeater {
                                model: ["Task: refresh relay tokens", "Task: rotate logs", "Task: tidy panes", "Task: sync skills"]
                                Text {
                                    required property string modelData
                                    text: modelData
                                    textFormat: Text.PlainText
                                    font: FontScale.bodyRegular
                                    color: VovevTheme.foreground
                                }
                            }
                        }
                        VorlixModal {
                            presented: true
                            dismissOnOutsideTap: false
                            content: Item {
                                implicitWidth: 250
                                implicitHeight: 90
                                Rectangle { anchors.fill: parent; color: VovevTheme.panel }
                                VovevCard { anchors.fill: parent }
                                Column {
                                    anchors.centerIn: parent
                                    spacing: 8
                                    Text {
                                        text: "Remove this device?"
                                        textFormat: Text.PlainText
                                        font: FontScale.subtitle
                                        color: VovevTheme.textPrimary
                                    }
                                    Row {
                                        spacing: 8
                                        GlassButton { text: "Remove"; kind: GlassButtonStyle.Prominent }
                                        GlassButton { text: "Cancel" }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.preferredWidth: parent.columnWidth
                Layout.maximumWidth: parent.columnWidth
                Layout.alignment: Qt.AlignTop
                spacing: 16

                Section {
                    title: "Surfaces"
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: stableText.implicitHeight + 16
                        StableVovevGlass { target: parent; tint: VovevTheme.panel; tintOpacity: 0.7 }
                        Text {
                            id: stableText
                            x: 10
                            y: 8
                            width: parent.width - 20
                            text: "Stable glass follows the size of its content."
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: FontScale.bodyRegular
                            color: VovevTheme.foreground
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: 44
                        WallpaperIsland { anchors.fill: parent; active: true }
                        Text {
                            anchors.centerIn: parent
                            text: "Island behind controls"
                            textFormat: Text.PlainText
                            font: FontScale.body
                            color: VovevTheme.textPrimaryOnDarkWallpaperIsland
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: laneText.implicitHeight + 12
                        LaneTextSurface { anchors.fill: parent; active: true; inset: 0 }
                        Text {
                            id: laneText
                            x: 10
                            y: 6
                            width: parent.width - 20
                            text: "A lane keeps a column of text legible over any photo."
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: FontScale.bodyRegular
                            color: VovevTheme.foreground
                        }
                    }
                    Row {
                        spacing: 6
                        Repeater {
                            model: ["lane", "controlFieldOnBareBackdrop", "controlField", "card", "chipOverlay"]
                            Column {
                                required property string modelData
                                spacing: 3
                                WallpaperScrim { width: 56; height: 22; role: parent.modelData }
                                Text {
                                    text: parent.modelData.length > 10 ? parent.modelData.substring(0, 9) + "…" : parent.modelData
                                    textFormat: Text.PlainText
                                    font: FontScale.footnote
                                    color: VovevTheme.textMuted
                                }
                            }
                        }
                    }
                }

                Section {
                    title: "Tokens"
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Swatch { swatch: VovevTheme.statusOk; label: "ok" }
                        Swatch { swatch: VovevTheme.statusWarn; label: "warn" }
                        Swatch { swatch: VovevTheme.statusErr; label: "error" }
                        Swatch { swatch: VovevTheme.statusInfo; label: "info" }
                        Swatch { swatch: VovevTheme.running; label: "running" }
                        Swatch { swatch: VovevTheme.reconnecting; label: "retrying" }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Swatch { swatch: VovevTheme.agentCodex; label: "codex" }
                        Swatch { swatch: VovevTheme.agentGemini; label: "gemini" }
                        Swatch { swatch: VovevTheme.agentCursor; label: "cursor" }
                        Swatch { swatch: VovevTheme.agentShell; label: "shell" }
                        Swatch { swatch: VovevTheme.agentAgy; label: "agy" }
                        Swatch { swatch: VovevTheme.agentOpencode; label: "opencode" }
                    }
                    RowLayout {
                        spacing: 10
                        Caption { text: "Accents" }
                        Repeater {
                            model: ThemeManager.colorThemes
                            Rectangle {
                                required property string modelData
                                width: 18
                                height: 18
                                radius: 9
                                color: modelData === "sage" ? Qt.rgba(125/255, 181/255, 142/255, 1)
                                     : modelData === "indigo" ? Qt.rgba(123/255, 79/255, 232/255, 1)
                                     : modelData === "slate" ? Qt.rgba(93/255, 107/255, 133/255, 1)
                                     : Qt.rgba(201/255, 100/255, 66/255, 1)
                                border.width: modelData === ThemeAccentBridge.theme ? 2 : 0
                                border.color: VovevTheme.textPrimary
                            }
                        }
                    }
                    RunningPulseDriver {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 20
                        Row {
                            spacing: 8
                            anchors.verticalCenter: parent.verticalCenter
                            Repeater {
                                model: 3
                                Rectangle {
                                    width: 10
                                    height: 10
                                    radius: 5
                                    color: VovevTheme.running
                                    opacity: 0.45 + 0.55 * (1 - RunningPulse.level)
                                }
                            }
                            Caption { text: "running agents pulse together" }
                        }
                    }
                }

                Section {
                    title: "Over the photo"
                    visible: WallpaperEnvironment.active
                    VovevTheme.scheme: gallery.dark ? VovevTheme.Dark : VovevTheme.Light
                    Caption { text: "Cards, bands and lanes in this scheme when a wallpaper shows." }
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: 40
                        VovevCard { anchors.fill: parent }
                        Text {
                            anchors.centerIn: parent
                            text: "Card on the wallpaper"
                            textFormat: Text.PlainText
                            font: FontScale.body
                            color: VovevTheme.textPrimaryOnWallpaper
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: 32
                        VovevHeaderBand { anchors.fill: parent; onWallpaper: true; edgeHighlight: true }
                        Text {
                            anchors.centerIn: parent
                            text: "Header band"
                            textFormat: Text.PlainText
                            font: FontScale.body
                            color: VovevTheme.textPrimaryOnWallpaper
                        }
                    }
                }
            }
        }
    }
}
