import QtQuick
import QtTest
import Lorimek
import "qrc:/features/shell"

// Renders the shell with realistic data to PNG files under <build>/render for a person to look
// at, and checks that the pictures hold the theme's colours where they belong.
Item {
    id: stage
    width: 1440
    height: 900

    TestCase {
        id: testCase
        name: "Render"
        when: windowShown

        Component {
            id: shellComponent
            AppShell { width: stage.width; height: stage.height }
        }

        function seed() {
            searchBar.text = ""
            searchBar.setLoading(false)
            shellModel.sidebarCollapsed = false
            shellModel.setLibraryCounts(2841, 36)
            shellModel.setCollectionCount(8)
            shellModel.setIndexingStatus(4, "/home/ada/Pictures/Screenshots/invoice-march.png")
            shellModel.setSignedInUser("ada@example.com")
            shellModel.setLoadedProfile("Ada Lovelace", "AL")
            updateBanner.setUpdate("1.3.0", "Faster search and smarter collections", "https://example.invalid/app.exe")
            appRouter.go("/")
        }

        function save(item, name) {
            const image = grabImage(item)
            const path = renderDir + "/" + name
            image.save(path)
            return image
        }

        function test_expanded() {
            seed()
            const shell = createTemporaryObject(shellComponent, stage)
            waitForRendering(shell)
            wait(400) // let fades and the first ring turns settle
            const image = save(shell, "shell.png")
            compare(image.width, 1440)
            // The top bar is white, the active item's accent bar primary blue, the page light grey-blue.
            const topBar = image.pixel(600, 8)
            verify(Qt.colorEqual(Qt.rgba(topBar.r, topBar.g, topBar.b, 1), "white"), "top bar " + topBar)
            const accent = image.pixel(13, 110)
            verify(accent.b > 0.9 && accent.r < 0.4, "accent bar " + accent)
            const page = image.pixel(760, 860)
            verify(page.r > 0.9 && page.b > page.r, "page " + page)
        }

        function test_collapsedWithSearch() {
            seed()
            const shell = createTemporaryObject(shellComponent, stage)
            shellModel.sidebarCollapsed = true
            tryCompare(findChild(shell, "sidebar"), "width", 72)
            keyClick(Qt.Key_K, Qt.ControlModifier)
            keyClick(Qt.Key_I)
            keyClick(Qt.Key_N)
            keyClick(Qt.Key_V)
            searchBar.setLoading(true)
            wait(700)
            save(shell, "shell_collapsed.png")
            shellModel.sidebarCollapsed = false
        }

        function test_signInPage() {
            appRouter.go("/auth")
            const page = createTemporaryObject(Qt.createComponent("qrc:/features/auth/AuthPage.qml"), stage,
                                               { width: stage.width, height: stage.height })
            verify(page)
            waitForRendering(page)
            wait(400)
            save(page, "auth.png")
            appRouter.go("/")
        }
    }
}
