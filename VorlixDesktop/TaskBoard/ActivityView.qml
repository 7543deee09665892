import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.TaskBoard

// The Activity page: the user's own usage of this computer as the daemon's
// tool reports it (never sent anywhere). Below the header: a notice while the
// daemon does not record, then the shared load rows (loading, the tool missing
// or too old, a failed run with a retry, nothing recorded) or the report (today and this
// week, the agent mix, fourteen days of active time, weekly counts). The page
// owns its store and loads each time it comes on screen.
Item {
    id: page
    objectName: "activityView"

    readonly property ActivityStore store: TaskBoardPages.createActivityStore(page)
    readonly property bool wallpaperActive: WallpaperEnvironment.active
    readonly property var wallpaperLuminance: WallpaperEnvironment.luminance
    readonly property real wallpaperTransparency: WallpaperPreferences.transparency
    // Behind the chart on a wallpaper: black, never below what keeps text readable.
    readonly property real chartTint: {
        const luminance = wallpaperLuminance
        if (luminance === undefined || luminance === null)
            return 0.55
        const floor = Math.min(1, Math.max(0, WallpaperSurfaceTokens.islandScrimCrossover(luminance)
            + 0.55 - WallpaperSurfaceTokens.islandScrimCrossover(1.0)))
        return WallpaperSurfaceTokens.scaledTint(0.55, floor, wallpaperTransparency)
    }

    Component.onCompleted: store.load()

    GlassWindowRoot {
        anchors.fill: parent
        wallpaperActive: page.wallpaperActive
        surface: "glass-window-root"

        ColumnLayout {
            id: column
            width: Math.min(860, parent.width - 40)
            x: (parent.width - width) / 2
            y: 20
            height: parent.height - 40
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                SymbolIcon {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 2
                    name: "chart.bar.xaxis"
                    size: 24
                    color: VovevTheme.accent
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        objectName: "activityTitle"
                        Layout.fillWidth: true
                        text: qsTr("activity.title")
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        font: FontScale.title
                        color: VovevTheme.textPrimary
                    }
                    Text {
                        objectName: "activitySubtitle"
                        Layout.fillWidth: true
                        text: qsTr("activity.subtitle")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        wrapMode: Text.Wrap
                        font: FontScale.paragraph
                        color: VovevTheme.textMuted
                    }
                }
                GlassButton {
                    objectName: "activityRefresh"
                    Layout.alignment: Qt.AlignTop
                    kind: GlassButtonStyle.Quiet
                    iconName: "arrow.clockwise"
                    Accessible.name: qsTr("taskboard.refresh")
                    onClicked: page.store.load()
                }
            }

            GlassHairlineDivider {
                Layout.topMargin: 12
                Layout.bottomMargin: 12
            }

            StatusBanner {
                objectName: "activityRecordingOff"
                visible: page.store.loadState.isLoaded && !page.store.recordingEnabled
                Layout.bottomMargin: 12
                tone: Tone.Warn
                icon: "chart.bar"
                message: qsTr("taskboard.activity.recording_off")
            }

            LoadStateView {
                objectName: "activityLoadState"
                Layout.fillWidth: true
                Layout.preferredWidth: column.width
                Layout.preferredHeight: implicitHeight
                load: page.store.loadState
                // Read with nothing recorded: the report's empty state.
                showsEmpty: page.store.loadState.isLoaded && page.store.isEmptyOfActivity
                loadingName: "activityLoading"
                loadingText: qsTr("activity.loading")
                emptyName: "activityEmpty"
                emptyIcon: "chart.bar.xaxis"
                emptyTitle: qsTr("activity.empty.title")
                emptyMessage: qsTr("activity.empty.body")
                unavailableName: "activityWarning"
                unavailableIcon: page.store.commandUnavailable ? "arrow.triangle.2.circlepath" : "exclamationmark.triangle"
                unavailableTitle: qsTr("activity.unavailable_title")
                failedName: "activityFailed"
                failedTitle: qsTr("activity.failed_title")
                retry: () => page.store.load()
            }

            ScrollView {
                id: report
                objectName: "activityReport"
                visible: page.store.loadState.isLoaded && !page.store.isEmptyOfActivity
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                clip: true
                ScrollBar.vertical.policy: ScrollBar.AsNeeded

                ColumnLayout {
                    width: report.availableWidth
                    spacing: 18

                    RowLayout {
                        objectName: "activityHeadline"
                        Layout.fillWidth: true
                        spacing: 10
                        ActivityStatCard {
                            objectName: "activityToday"
                            title: qsTr("taskboard.activity.today")
                            value: page.store.todayValue
                            subtitle: page.store.todaySubtitle
                        }
                        ActivityStatCard {
                            objectName: "activityWeek"
                            title: qsTr("taskboard.activity.this_week")
                            value: page.store.weekValue
                            subtitle: page.store.weekSubtitle
                        }
                        ActivityStatCard {
                            objectName: "activityPanes"
                            title: qsTr("taskboard.activity.panes_opened")
                            value: page.store.panesValue
                            subtitle: qsTr("taskboard.activity.last_7_days")
                        }
                    }

                    ColumnLayout {
                        objectName: "activityMix"
                        Layout.fillWidth: true
                        spacing: 8
                        Text {
                            text: qsTr("activity.mix")
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                            font: FontScale.subtitle
                            color: VovevTheme.textPrimary
                        }
                        // One row per agent kind the tool recorded, however many.
                        BoundedListView {
                            objectName: "activityMixList"
                            spacing: 8
                            maximumHeight: 240
                            model: page.store.agentMix
                            delegate: RowLayout {
                                required property int index
                                required property string label
                                required property int tint
                                required property string duration
                                required property real fraction
                                // A kind the app has no name for is the tool's own word.
                                readonly property string shownLabel: TextBounds.name(OutsideName.shown(label))
                                objectName: "activityMixRow-" + index
                                width: ListView.view.width
                                spacing: 8
                                Accessible.role: Accessible.StaticText
                                Accessible.name: shownLabel + " " + duration
                                Text {
                                    Layout.preferredWidth: 60
                                    text: shownLabel
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font: FontScale.caption
                                    color: VovevTheme.textPrimary
                                }
                                Item {
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: 8
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 4
                                        color: VovevTheme.hoverFill
                                    }
                                    Rectangle {
                                        objectName: "mixBar"
                                        width: parent.width * fraction
                                        height: parent.height
                                        radius: 4
                                        color: (VovevTheme.dark, VovevTheme.accent, VovevTheme.tone(tint))
                                    }
                                }
                                Text {
                                    Layout.preferredWidth: 56
                                    horizontalAlignment: Text.AlignRight
                                    text: duration
                                    textFormat: Text.PlainText
                                    font: FontScale.footnote
                                    color: VovevTheme.textMuted
                                }
                            }
                        }
                        Text {
                            visible: page.store.agentMix.count === 0
                            text: qsTr("activity.no_mix")
                            textFormat: Text.PlainText
                            Accessible.name: text
                            font: FontScale.caption
                            color: VovevTheme.textMuted
                        }
                    }

                    ColumnLayout {
                        objectName: "activityChart"
                        Layout.fillWidth: true
                        spacing: 8
                        Text {
                            text: qsTr("activity.active_time")
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                            font: FontScale.subtitle
                            color: VovevTheme.textPrimary
                        }
                        // On a wallpaper the chart lies on a tint of its look
                        // (black in the dark one, the page's own base in the
                        // light one), so its bars keep their look's ink.
                        Rectangle {
                            objectName: "chartBackdrop"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 44 + 8
                            color: !page.wallpaperActive ? "transparent"
                                : VovevTheme.dark ? Qt.rgba(0, 0, 0, page.chartTint)
                                : VovevColor.opacity(VovevTheme.base, page.chartTint)
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 6
                                anchors.rightMargin: 6
                                anchors.topMargin: 4
                                anchors.bottomMargin: 4
                                spacing: 4
                                Repeater {
                                    model: page.store.chart
                                    delegate: Item {
                                        id: bar
                                        required property string date
                                        required property real barHeight
                                        required property bool hasActivity
                                        required property string duration
                                        Layout.fillWidth: true
                                        Layout.fillHeight: true
                                        Accessible.role: Accessible.Graphic
                                        Accessible.name: tip.text
                                        Rectangle {
                                            objectName: "chartBar"
                                            anchors.bottom: parent.bottom
                                            width: parent.width
                                            height: bar.barHeight
                                            radius: 2
                                            // A day without activity is a mark in the
                                            // control edge, seen as the bars are.
                                            color: bar.hasActivity ? VovevTheme.accent : VovevTheme.controlEdge
                                            opacity: bar.hasActivity && !page.wallpaperActive ? 0.85 : 1.0
                                        }
                                        HoverHandler { id: barHover }
                                        PlainToolTip {
                                            id: tip
                                            visible: barHover.hovered
                                            text: LanguageManager.fill(qsTr("macos.activity.day_duration"), [bar.date, bar.duration])
                                        }
                                    }
                                }
                            }
                        }
                    }

                    ColumnLayout {
                        objectName: "activityCounts"
                        Layout.fillWidth: true
                        Layout.bottomMargin: 8
                        spacing: 8
                        Text {
                            text: qsTr("activity.this_week")
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                            font: FontScale.subtitle
                            color: VovevTheme.textPrimary
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            ActivityCountRow {
                                objectName: "activityCrewSpawns"
                                icon: "person.3.sequence"
                                label: qsTr("taskboard.activity.teams_created")
                                value: page.store.crewSpawnsValue
                            }
                            GlassHairlineDivider {}
                            ActivityCountRow {
                                objectName: "activityUptime"
                                icon: "network"
                                label: qsTr("taskboard.activity.connection_uptime")
                                value: page.store.uptimeValue
                            }
                            GlassHairlineDivider { visible: page.store.topFeature !== "" }
                            ActivityCountRow {
                                objectName: "activityTopFeature"
                                visible: page.store.topFeature !== ""
                                icon: "star"
                                label: qsTr("taskboard.activity.top_feature")
                                value: page.store.topFeature
                            }
                        }
                    }
                }
            }

            Item { Layout.fillHeight: true; visible: !report.visible }
        }
    }
}
