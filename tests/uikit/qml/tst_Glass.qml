import QtQuick
import QtTest
import Vorlix.UiKit

TestCase {
    id: testCase
    name: "Glass"
    width: 1200
    height: 600
    visible: true
    when: windowShown

    function find(root, name) {
        if (root.objectName === name)
            return root
        for (let i = 0; i < root.children.length; ++i) {
            const f = find(root.children[i], name)
            if (f)
                return f
        }
        return null
    }
    function near(a, b) { return Math.abs(a - b) < 0.002 }

    function init() { SharedWallpaper.clear() }
    function cleanup() { SharedWallpaper.clear() }

    Component {
        id: schemeComponent
        Item {
            property alias inner: inner
            property alias outer: outer
            VovevTheme.scheme: VovevTheme.Light
            Rectangle { id: outer; color: VovevTheme.base }
            Item {
                VovevTheme.scheme: VovevTheme.Dark
                Item { Rectangle { id: inner; color: VovevTheme.base } }
            }
        }
    }

    function test_forcedSchemeAppliesToTheSubtree() {
        const tree = createTemporaryObject(schemeComponent, testCase)
        verify(Qt.colorEqual(tree.outer.color, Qt.rgba(248 / 255, 250 / 255, 252 / 255, 1)))
        verify(Qt.colorEqual(tree.inner.color, Qt.rgba(23 / 255, 26 / 255, 33 / 255, 1)))
        verify(tree.inner.VovevTheme.dark)
        // Moving an item under another ancestor re-resolves it.
        tree.inner.parent = tree
        tryVerify(() => !tree.inner.VovevTheme.dark)
        verify(Qt.colorEqual(tree.inner.color, tree.outer.color))
    }

    // A choice made later reaches what lies below it at once, and a nearer
    // choice keeps its subtree.
    function test_aLaterChoiceReachesItsSubtree() {
        const tree = createTemporaryObject(schemeComponent, testCase)
        const middle = tree.inner.parent.parent
        tree.VovevTheme.scheme = VovevTheme.Dark
        verify(tree.outer.VovevTheme.dark)
        verify(tree.inner.VovevTheme.dark)
        middle.VovevTheme.scheme = VovevTheme.Light
        verify(!tree.inner.VovevTheme.dark)
        verify(tree.outer.VovevTheme.dark)
        tree.VovevTheme.scheme = VovevTheme.Light
        tree.VovevTheme.scheme = VovevTheme.Dark
        verify(!tree.inner.VovevTheme.dark)
        middle.VovevTheme.scheme = VovevTheme.Inherit
        verify(tree.inner.VovevTheme.dark)
        tree.VovevTheme.scheme = VovevTheme.Light
        verify(!tree.inner.VovevTheme.dark)
        verify(!tree.outer.VovevTheme.dark)
    }

    Component { id: plainItem; Item {} }

    function test_unsetSchemeFollowsTheAppPreference() {
        const item = createTemporaryObject(plainItem, testCase)
        const before = ThemeManager.preference
        ThemeManager.preference = "dark"
        verify(item.VovevTheme.dark)
        ThemeManager.preference = "light"
        verify(!item.VovevTheme.dark)
        verify(Qt.colorEqual(item.VovevTheme.foreground, Qt.rgba(27 / 255, 36 / 255, 48 / 255, 1)))
        ThemeManager.preference = before
    }

    function test_wallpaperEnvironmentDefaults() {
        const item = createTemporaryObject(plainItem, testCase)
        verify(!item.WallpaperEnvironment.active)
        compare(item.WallpaperEnvironment.luminance, undefined)
        compare(item.WallpaperEnvironment.image.toString(), "")
        compare(item.WallpaperEnvironment.pageGlassTintOverride, undefined)
        SharedWallpaper.setWallpaper("file:///tmp/photo.png", 0.4)
        verify(item.WallpaperEnvironment.active)
        compare(item.WallpaperEnvironment.luminance, 0.4)
    }

    Component {
        id: rootComponent
        Item {
            property alias root: root
            width: 300
            height: 200
            GlassWindowRoot { id: root; anchors.fill: parent; surface: "test-root" }
        }
    }

    function test_plainRoot() {
        const holder = createTemporaryObject(rootComponent, testCase)
        holder.VovevTheme.scheme = VovevTheme.Light
        const root = holder.root
        verify(find(root, "plainPageSurface").visible)
        verify(!find(root, "wallpaperPageSurface").visible)
        compare(find(find(root, "plainPageSurface"), "glassTint").color.a.toFixed(2), "0.82")
        verify(Qt.colorEqual(root.VovevTheme.foreground, root.VovevTheme.textPrimary))
        verify(!root.VovevTheme.dark)
    }

    function test_explicitRootChoices() {
        const holder = createTemporaryObject(rootComponent, testCase)
        const root = holder.root
        SharedWallpaper.setWallpaper("file:///tmp/photo.png", 0.5)
        root.wallpaperActive = false
        verify(find(root, "plainPageSurface").visible)
        verify(root.WallpaperEnvironment.photoLayer === null)

        SharedWallpaper.clear()
        root.wallpaperActive = true
        verify(find(root, "wallpaperPageSurface").visible)
        verify(root.VovevTheme.dark)
        verify(Qt.colorEqual(root.contentItem.VovevTheme.foreground, Qt.rgba(1, 1, 1, 1)))
        verify(near(find(find(root, "wallpaperPageSurface"), "darkTint").color.a, 0.6))
        holder.WallpaperEnvironment.pageGlassTintOverride = 0.3
        tryVerify(() => near(find(find(root, "wallpaperPageSurface"), "darkTint").color.a, 0.3))
        root.wallpaperActive = false
        verify(near(find(find(root, "plainPageSurface"), "glassTint").color.a, 0.82))
    }

    // Over a wallpaper the page is dark, unless the user chose the light appearance.
    function test_lightChoiceOverAWallpaper() {
        const before = ThemeManager.preference
        const holder = createTemporaryObject(rootComponent, testCase)
        const root = holder.root
        root.wallpaperActive = true
        ThemeManager.preference = "system"
        verify(root.VovevTheme.dark)
        ThemeManager.preference = "light"
        tryVerify(() => !root.VovevTheme.dark)
        verify(find(find(root, "wallpaperPageSurface"), "lightWash").visible)
        verify(!Qt.colorEqual(root.contentItem.VovevTheme.foreground, Qt.rgba(1, 1, 1, 1)))
        ThemeManager.preference = "dark"
        tryVerify(() => root.VovevTheme.dark)
        ThemeManager.preference = before
    }

    Component {
        id: cardComponent
        Item {
            property alias card: card
            width: 200
            height: 100
            VovevCard { id: card; anchors.fill: parent }
        }
    }

    function test_cardLooks() {
        const holder = createTemporaryObject(cardComponent, testCase)
        holder.VovevTheme.scheme = VovevTheme.Light
        const border = find(holder.card, "cardBorder")
        compare(border.border.width, 1)
        verify(Qt.colorEqual(border.border.color, holder.VovevTheme.hairline))

        holder.WallpaperEnvironment.active = true
        tryCompare(border.border, "width", 1.5)
        verify(Qt.colorEqual(border.border.color, holder.VovevTheme.hairlineOnWallpaper))
        const wash = find(holder.card, "lightWash")
        verify(wash.visible)
        verify(near(wash.color.a, 0.55))

        holder.VovevTheme.scheme = VovevTheme.Dark
        tryVerify(() => !wash.visible)
        // Unknown luminance uses the floor at full luminance: at the default transparency that is the base 0.62.
        const tint = find(holder.card, "darkTint")
        verify(near(tint.color.a, 0.62))
        verify(Qt.colorEqual(Qt.rgba(tint.color.r, tint.color.g, tint.color.b, 1), Qt.rgba(10 / 255, 14 / 255, 20 / 255, 1)))
    }

    Component {
        id: stableComponent
        Item {
            property alias target: target
            property alias glass: glass
            Item { id: target; width: 0; height: 0 }
            StableVovevGlass { id: glass; target: target }
        }
    }

    function test_stableGlassFollowsItsTarget() {
        const holder = createTemporaryObject(stableComponent, testCase)
        verify(!holder.glass.visible)
        holder.target.width = 120
        verify(holder.glass.visible)
        compare(holder.glass.width, 120)
        holder.target.height = 40
        compare(holder.glass.height, 40)
        compare(holder.glass.x, 0)
        compare(holder.glass.y, 0)
        verify(!holder.glass.enabled)
    }

    Component { id: islandComponent; WallpaperIsland { width: 100; height: 40 } }
    Component { id: scrimComponent; WallpaperScrim { width: 10; height: 10 } }
    Component { id: surfaceComponent; WallpaperAdaptiveSurface { width: 100; height: 40 } }

    function test_scrimIslandAndLightWash() {
        const island = createTemporaryObject(islandComponent, testCase)
        verify(near(island.scrimOpacity, 0.55))
        island.active = false
        verify(!island.visible)

        const scrim = createTemporaryObject(scrimComponent, testCase, { role: "lane" })
        verify(near(scrim.color.a, 0.10))
        // Dark: black; light: the canvas colour, so dark text on it stays readable.
        island.active = true
        island.VovevTheme.scheme = VovevTheme.Dark
        tryVerify(() => Qt.colorEqual(Qt.rgba(find(island, "islandFill").color.r, 0, 0, 1), Qt.rgba(0, 0, 0, 1)))
        island.VovevTheme.scheme = VovevTheme.Light
        tryVerify(() => find(island, "islandFill").color.r > 0.8)
        verify(near(find(island, "islandFill").color.a, 0.55))
        scrim.VovevTheme.scheme = VovevTheme.Light
        tryVerify(() => scrim.color.r > 0.8)

        const surface = createTemporaryObject(surfaceComponent, testCase, { lightRole: "sidebarChrome" })
        surface.VovevTheme.scheme = VovevTheme.Light
        verify(near(find(surface, "lightWash").color.a, 0.72))
        surface.lightRole = "sidebarBand"
        verify(near(find(surface, "lightWash").color.a, 0.79))
        surface.VovevTheme.scheme = VovevTheme.Dark
        tryVerify(() => !find(surface, "lightWash").visible)
        verify(near(find(surface, "darkTint").color.a, 0.6))
    }

    Component { id: bandComponent; VovevHeaderBand { width: 200; height: 30 } }

    function test_headerBand() {
        const band = createTemporaryObject(bandComponent, testCase)
        band.VovevTheme.scheme = VovevTheme.Light
        verify(find(band, "chromeFill").visible)
        verify(!find(band, "edgeHighlight").visible)
        band.edgeHighlight = true
        verify(near(find(band, "edgeHighlight").color.a, 0.85))
        compare(find(band, "edgeHighlight").height, 1)
        band.onWallpaper = true
        verify(!find(band, "chromeFill").visible)
        verify(!band.children[1].visible)
    }

    Component {
        id: columnComponent
        Item {
            property alias column: column
            PageReadingColumn { id: column; Rectangle { height: 30 } }
        }
    }

    function test_readingColumn() {
        const holder = createTemporaryObject(columnComponent, testCase, { width: 500 })
        compare(holder.column.columnWidth, 500)
        holder.width = 1200
        compare(holder.column.columnWidth, 860)
        compare(find(holder.column, "readingColumn").x, 170)
    }

    Component {
        id: pulseComponent
        Item {
            property alias outside: outside
            property alias inside: inside
            Item { id: outside }
            RunningPulseDriver { Item { Item { id: inside } } }
        }
    }

    function test_runningPulse() {
        const holder = createTemporaryObject(pulseComponent, testCase)
        verify(!holder.outside.RunningPulse.phase)
        compare(holder.outside.RunningPulse.level, 0)
        tryVerify(() => holder.inside.RunningPulse.phase)
        tryVerify(() => holder.inside.RunningPulse.level > 0)
    }
}
