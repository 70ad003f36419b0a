import QtQuick
import QtQuick.Controls
import QtTest
import Lorimek

Item {
    id: stage
    width: 1440
    height: 900

    TestCase {
        id: testCase
        name: "Navigator"
        when: windowShown

        function createNavigator() {
            const component = Qt.createComponent("qrc:/app/AppNavigator.qml")
            compare(component.status, Component.Ready, component.errorString())
            const navigator = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(navigator)
            return navigator
        }

        function init() {
            searchBar.text = ""
            shellModel.pagesBetweenFrames = false
            appRouter.go("/")
        }

        function cleanup() {
            shellModel.pagesBetweenFrames = false
        }

        function test_shellStaysWhileItsPageFades() {
            const navigator = createNavigator()
            tryCompare(navigator, "busy", false)
            const shell = navigator.currentItem
            compare(shell.objectName, "appShell")
            // One shell: a second one, hidden below, would do all of its work twice.
            compare(navigator.depth, 1)
            const pages = findChild(shell, "shellPages")
            tryCompare(pages, "busy", false)
            compare(pages.currentItem.objectName, "LibraryPage")

            appRouter.go("/recent")
            verify(pages.busy)                   // the child fades in
            compare(navigator.currentItem, shell) // the shell stays
            tryCompare(pages, "busy", false)
            compare(pages.currentItem.objectName, "RecentPage")
            compare(pages.currentItem.opacity, 1)

            appRouter.go("/collections/abc")
            tryCompare(pages, "busy", false)
            compare(pages.currentItem.objectName, "CollectionDetailPage")
            compare(pages.currentItem.collectionId, -1)
        }

        function test_pagesBuiltBetweenFrames() {
            shellModel.pagesBetweenFrames = true
            const navigator = createNavigator()
            // The shell itself is built between frames too.
            tryVerify(() => navigator.currentItem && navigator.currentItem.objectName === "appShell" && !navigator.busy)
            compare(navigator.depth, 1)
            const pages = findChild(navigator.currentItem, "shellPages")
            tryVerify(() => pages.currentItem && pages.currentItem.objectName === "LibraryPage")
            tryCompare(pages, "busy", false)

            // The old page stays until the new one is complete, then goes.
            appRouter.go("/recent")
            compare(pages.currentItem.objectName, "LibraryPage")
            tryVerify(() => pages.currentItem.objectName === "RecentPage" && !pages.busy && !pages.loading)
            compare(pages.currentItem.opacity, 1)
            tryVerify(() => findChild(pages, "LibraryPage") === null)

            // A location left before its page was complete never shows.
            appRouter.go("/favorites")
            verify(pages.loading) // its file, then the page, are still being made
            appRouter.go("/collections/7")
            tryVerify(() => pages.currentItem.objectName === "CollectionDetailPage" && !pages.busy && !pages.loading)
            compare(pages.currentItem.collectionId, 7)
            tryVerify(() => findChild(pages, "FavoritesPage") === null && findChild(pages, "RecentPage") === null)
        }

        function test_authReplacesTheShell() {
            const navigator = createNavigator()
            tryCompare(navigator, "busy", false)
            const shell = navigator.currentItem
            appRouter.go("/auth")
            tryCompare(navigator, "busy", false)
            compare(navigator.currentItem.objectName, "AuthPage")
            compare(navigator.depth, 1)
            // Back into the shell from the sign-in page (local-only mode).
            appRouter.go("/favorites")
            tryCompare(navigator, "busy", false)
            compare(navigator.currentItem.objectName, "appShell")
            verify(navigator.currentItem !== shell)
            const pages = findChild(navigator.currentItem, "shellPages")
            tryCompare(pages, "busy", false)
            compare(pages.currentItem.objectName, "FavoritesPage")
        }

        function test_searchFieldKeepsTheSearchAcrossShells() {
            searchBar.text = "receipt"
            appRouter.go("/auth")
            const navigator = createNavigator()
            tryVerify(() => navigator.currentItem !== null)
            compare(navigator.currentItem.objectName, "AuthPage")
            appRouter.go("/")
            tryCompare(navigator, "busy", false)
            const input = findChild(navigator.currentItem, "searchInput")
            compare(input.text, "receipt")
        }
    }
}
