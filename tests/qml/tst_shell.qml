import QtQuick
import QtQuick.Controls
import QtTest
import Lorimek
import "qrc:/features/shell"

Item {
    id: stage
    width: 1440
    height: 900

    TestCase {
        id: testCase
        name: "AppShell"
        when: windowShown

        Component {
            id: shellComponent
            AppShell { width: stage.width; height: stage.height }
        }

        property var shell: null

        function child(name) {
            const found = findChild(shell, name)
            verify(found !== null, "no item named " + name)
            return found
        }

        function shots() {
            return [
                { id: 1, path: "/tmp/one.png", title: "One" },
                { id: 2, path: "/tmp/two.png", title: "Two" },
                { id: 3, path: "/tmp/three.png", title: "Three" }
            ]
        }

        function init() {
            viewerState.closeViewer()
            searchBar.text = ""
            searchBar.setLoading(false)
            shellModel.sidebarCollapsed = false
            shellModel.setLibraryCounts(1234, 7)
            shellModel.setCollectionCount(3)
            shellModel.setIndexingStatus(0, "")
            shellModel.setSignedOut()
            shellModel.clearProfile()
            shellModel.setLocalOnly(false)
            appRouter.go("/")
            shell = createTemporaryObject(shellComponent, stage)
            verify(shell)
            waitForRendering(shell)
        }

        function test_badges() {
            compare(child("navItem:/").badgeText, "1234")
            compare(findChild(child("navItem:/"), "badgeLabel").text, "1234")
            compare(findChild(child("navItem:/favorites"), "badgeLabel").text, "7")
            compare(findChild(child("navItem:/collections"), "badgeLabel").text, "3")
            verify(!findChild(child("navItem:/recent"), "badge").visible)
            verify(!findChild(child("navItem:/settings"), "badge").visible)
            shellModel.setLibraryCounts(1234, 0)
            verify(!findChild(child("navItem:/favorites"), "badge").visible)
            shellModel.setLibraryCounts(987654, 0)
            compare(findChild(child("navItem:/"), "badgeLabel").text, "987654")
        }

        function test_activeItem_data() {
            return [
                { tag: "dashboard", location: "/", active: "/" },
                { tag: "collections", location: "/collections", active: "/collections" },
                { tag: "collection detail", location: "/collections/12", active: "/collections" },
                { tag: "favorites", location: "/favorites", active: "/favorites" },
                { tag: "recent", location: "/recent", active: "/recent" },
                { tag: "settings", location: "/settings", active: "/settings" },
                { tag: "profile", location: "/profile", active: "" }
            ]
        }

        function test_activeItem(data) {
            appRouter.go(data.location)
            const routes = ["/", "/collections", "/favorites", "/recent", "/settings"]
            for (const route of routes)
                compare(child("navItem:" + route).active, route === data.active, route)
            const pages = child("shellPages")
            tryVerify(() => pages.currentItem && !pages.busy)
            if (data.location === "/collections/12")
                compare(pages.currentItem.collectionId, 12)
        }

        function test_navigationByClick() {
            mouseClick(child("navItem:/favorites"))
            compare(appRouter.location, "/favorites")
            const pages = child("shellPages")
            tryCompare(pages, "busy", false)
            compare(pages.currentItem.objectName, "FavoritesPage")
            mouseClick(child("navItem:/recent"))
            compare(appRouter.location, "/recent")
            tryCompare(pages, "busy", false)
            compare(pages.currentItem.objectName, "RecentPage")
        }

        function test_collapse() {
            const rail = child("sidebar")
            compare(rail.width, 260)
            mouseClick(child("collapseButton"))
            verify(shellModel.sidebarCollapsed)
            tryCompare(rail, "width", 72)
            tryVerify(() => rail.compact)
            verify(child("expandButton").visible)
            verify(!findChild(child("navItem:/"), "navLabel").visible)
            verify(!findChild(child("navItem:/"), "badge").visible)
            verify(!child("indexingText").visible)
            compare(child("avatar").width, 32)
            mouseClick(child("expandButton"))
            verify(!shellModel.sidebarCollapsed)
            verify(!rail.compact)
            tryCompare(rail, "width", 260)
            compare(child("avatar").width, 36)
        }

        function test_rowsKeepTheirLayoutWhileAnimating() {
            const rail = child("sidebar")
            shellModel.sidebarCollapsed = true
            wait(60)
            verify(rail.width > 72 && rail.width < 260, "still animating: " + rail.width)
            verify(!rail.compact)
            compare(child("navList").width, 236)
            tryCompare(rail, "width", 72)
        }

        function test_typingWritesSearchTextAndNavigates() {
            appRouter.go("/favorites")
            const input = child("searchInput")
            mouseClick(input)
            verify(input.activeFocus)
            keyClick(Qt.Key_Space)
            compare(searchBar.text, " ")
            compare(appRouter.location, "/favorites")
            keyClick(Qt.Key_I)
            compare(searchBar.text, " i")
            compare(appRouter.location, "/")
            verify(child("clearButton").visible)
            mouseClick(child("clearButton"))
            compare(searchBar.text, "")
            compare(input.text, "")
            verify(!child("clearButton").visible)
            compare(appRouter.location, "/")
        }

        function test_searchTextFromElsewhereMovesCaretToEnd() {
            const input = child("searchInput")
            searchBar.text = "invoice from last week"
            compare(input.text, "invoice from last week")
            compare(input.cursorPosition, input.text.length)
        }

        function test_progressIndicator() {
            verify(child("searchIcon").visible)
            verify(!child("searchProgress").visible)
            searchBar.setLoading(true)
            verify(!child("searchIcon").visible)
            verify(child("searchProgress").visible)
        }

        function test_ctrlKFocusesSearch() {
            const input = child("searchInput")
            shell.forceActiveFocus()
            verify(!input.activeFocus)
            const field = child("searchField")
            verify(!field.active)
            const narrow = field.width
            keyClick(Qt.Key_K, Qt.ControlModifier)
            verify(input.activeFocus)
            verify(field.active)
            tryVerify(() => field.width > narrow)
            tryVerify(() => field.pulse > 0)
        }

        function test_ctrlCommaOpensSettings() {
            shell.forceActiveFocus()
            keyClick(Qt.Key_Comma, Qt.ControlModifier)
            compare(appRouter.location, "/settings")
        }

        function test_escOrder() {
            viewerState.openFrom(shots(), 1)
            searchBar.text = "receipt"
            tryVerify(() => findChild(shell, "imageViewer") !== null)
            shell.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            verify(!viewerState.isOpen)
            compare(searchBar.text, "receipt")
            tryVerify(() => findChild(shell, "imageViewer") === null)
            keyClick(Qt.Key_Escape)
            compare(searchBar.text, "")
            compare(child("searchInput").text, "")
            verify(!child("clearButton").visible)
            keyClick(Qt.Key_Escape)
            compare(searchBar.text, "")
            verify(!viewerState.isOpen)
        }

        function test_escFromTheSearchField() {
            const input = child("searchInput")
            mouseClick(input)
            keyClick(Qt.Key_A)
            compare(searchBar.text, "a")
            keyClick(Qt.Key_Escape)
            compare(searchBar.text, "")
            compare(input.text, "")
        }

        function test_stepping() {
            viewerState.openFrom(shots(), 1)
            shell.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(viewerState.selected.id, 3)
            keyClick(Qt.Key_Right)
            compare(viewerState.selected.id, 3)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Left)
            compare(viewerState.selected.id, 1)
        }

        function test_viewerCloseButton() {
            viewerState.openFrom(shots(), 0)
            let close = null
            tryVerify(() => (close = findChild(shell, "viewerButton:Close (Esc)")) !== null)
            waitForRendering(shell)
            mouseClick(close)
            verify(!viewerState.isOpen)
        }

        function test_windowControlsTooltips() {
            const controls = child("windowControls")
            const minimize = findChild(controls, "minimizeButton")
            const maximize = findChild(controls, "maximizeButton")
            const close = findChild(controls, "closeButton")
            compare(minimize.ToolTip.text, "Minimize")
            compare(close.ToolTip.text, "Close")
            compare(maximize.ToolTip.text, controls.windowHandle.maximized ? "Restore" : "Maximize")
            mouseMove(close, close.width / 2, close.height / 2)
            verify(close.hovered)
            compare(close.ToolTip.delay, 450)
            tryVerify(() => close.ToolTip.visible)
            mouseMove(minimize, minimize.width / 2, minimize.height / 2)
            tryVerify(() => minimize.ToolTip.visible)
            verify(!close.ToolTip.visible)
        }

        function test_maximizeTooltipFollowsTheWindow() {
            const controls = child("windowControls")
            const handle = controls.windowHandle
            const maximize = findChild(controls, "maximizeButton")
            const before = handle.maximized
            handle.toggleMaximized()
            tryCompare(handle, "maximized", !before)
            compare(maximize.ToolTip.text, handle.maximized ? "Restore" : "Maximize")
            compare(maximize.icon, handle.maximized ? "restore" : "maximize")
            handle.toggleMaximized()
            tryCompare(handle, "maximized", before)
        }

        function test_indexingFooter() {
            compare(child("indexingText").text, "All screenshots indexed")
            verify(child("indexedCheck").visible)
            verify(!child("spinningSync").visible)
            shellModel.setIndexingStatus(3, "")
            compare(child("indexingText").text, "Indexing 3 queued\u2026")
            verify(child("spinningSync").visible)
            const sync = child("spinningSync")
            tryVerify(() => sync.rotation > 0)
            shellModel.setIndexingStatus(2, "C:/Shots/receipt.png")
            compare(child("indexingText").text, "Indexing receipt.png")
        }

        function test_profileSection() {
            compare(child("profileName").text, "Sign in")
            compare(child("profileSecondLine").text, "Not signed in")
            verify(!child("avatarText").visible)
            mouseClick(child("profileSection"))
            compare(appRouter.location, "/auth")
        }

        function test_profileSectionLocalOnlyByKeyboard() {
            shellModel.setLocalOnly(true)
            compare(child("profileName").text, "Local library")
            compare(child("profileSecondLine").text, "Cloud sync off")
            const section = child("profileSection")
            compare(section.Accessible.role, Accessible.Button)
            compare(section.Accessible.name, "Local library, Cloud sync off")
            section.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(appRouter.location, "/profile")
        }

        function test_profileSectionSignedIn() {
            shellModel.setSignedInUser("ada@example.com")
            compare(child("profileName").text, "ada@example.com")
            compare(child("avatarText").text, "?")
            verify(!child("profileSecondLine").visible)
            shellModel.setLoadedProfile("Ada Lovelace", "AL")
            compare(child("profileName").text, "Ada Lovelace")
            compare(child("avatarText").text, "AL")
            mouseClick(child("profileSection"))
            compare(appRouter.location, "/profile")
            compare(child("navItem:/").active, false)
        }

        function test_updateBanner() {
            const banner = child("updateBanner")
            verify(!banner.visible)
            updateBanner.setUpdate("1.3.0", "Faster search", "https://example.invalid/app.exe")
            verify(banner.visible)
            compare(findChild(banner, "updateTitle").text, "Update available \u2014 v1.3.0")
            compare(findChild(banner, "updateNotes").text, "Faster search")
            mouseClick(findChild(banner, "dismissButton"))
            verify(!banner.visible)
            verify(updateBanner.dismissed)
        }
    }
}
