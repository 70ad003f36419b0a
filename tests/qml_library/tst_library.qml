import QtQuick
import QtTest
import Lorimek
import "qrc:/features/shell"

// The library screens over a generated library: the states that carry meaning, favourites
// across pages, search, keyboard use, broken files, and rendered screenshots.
Item {
    id: stage
    width: 1440
    height: 900

    Component {
        id: shellComponent
        AppShell { width: stage.width; height: stage.height }
    }

    SignalSpy {
        id: notices
        target: viewerState
        signalName: "notice"
    }

    TestCase {
        id: testCase
        name: "LibraryScreens"
        when: windowShown

        readonly property string libraryUrl: "qrc:/features/library/LibraryPage.qml"
        readonly property string recentUrl: "qrc:/features/recent/RecentPage.qml"
        readonly property string favoritesUrl: "qrc:/features/favorites/FavoritesPage.qml"

        function init() {
            viewerState.closeViewer()
            searchBar.text = ""
            library.selectedCategory = ""
            appRouter.go("/")
        }

        function page(url, props) {
            const component = Qt.createComponent(url)
            verify(component.status === Component.Ready, component.errorString())
            const settings = Object.assign({ width: stage.width, height: stage.height }, props || {})
            const created = createTemporaryObject(component, stage, settings)
            verify(created)
            return created
        }

        function child(root, name) {
            const found = findChild(root, name)
            verify(found !== null, "no item named " + name)
            return found
        }

        // The cards that exist in a grid or timeline, in order.
        function cardsIn(item) {
            const found = []
            const visit = (node) => {
                for (let i = 0; i < node.children.length; ++i) {
                    const c = node.children[i]
                    if (c.objectName === "screenshotCard")
                        found.push(c)
                    else
                        visit(c)
                }
            }
            visit(item)
            return found
        }

        function cardTitled(item, title) {
            const cards = cardsIn(item)
            for (const card of cards)
                if (card.title === title)
                    return card
            return null
        }

        function save(item, name) {
            const image = grabImage(item)
            image.save(renderDir + "/" + name)
            return image
        }

        function waitForImages(item) {
            tryVerify(() => {
                const cards = cardsIn(item).filter(c => c.visible)
                return cards.length > 0 && cards.every(c => c.imageStatus !== Image.Loading)
            }, 10000)
        }

        function test_emptyLibraryShowsFoldersAndStatus() {
            fixture.reset("empty")
            fixture.setEmptyStateSources(["/home/ada/Pictures/Screenshots", "/home/ada/Desktop"],
                                         false, 2, "shot.png")
            const p = page(libraryUrl)
            tryVerify(() => findChild(p, "emptyLibrary") !== null)
            const empty = findChild(p, "emptyLibrary")
            compare(empty.title, "No screenshots yet")
            verify(empty.message.indexOf("Scanning shot.png\u2026") > 0, empty.message)
            verify(empty.message.indexOf("Watched folders:\n\u2022 /home/ada/Pictures/Screenshots\n\u2022 /home/ada/Desktop") > 0)
            verify(!child(p, "browseGrid").visible)
            waitForRendering(p)
            save(p, "library_empty.png")

            fixture.setEmptyStateSources([], true, 0, "")
            verify(empty.message.indexOf("Indexing is paused \u2014 resume in Settings.") > 0)
            verify(empty.message.indexOf("No folders configured yet.") > 0)

            // A category chosen earlier keeps the grid, with a heading of nothing.
            library.selectedCategory = "receipt"
            tryVerify(() => child(p, "browseGrid").visible)
            compare(child(child(p, "browseView"), "headingLine").text, "0 items captured and indexed.")
            tryVerify(() => findChild(p, "emptyLibrary") === null)
        }

        function test_oneScreenshot() {
            fixture.reset("one")
            const p = page(libraryUrl)
            const grid = child(p, "browseGrid")
            tryCompare(grid, "cardCount", 1)
            compare(child(child(p, "browseView"), "headingTitle").text, "Recent Screenshots")
            compare(child(child(p, "browseView"), "headingLine").text, "1 item captured and indexed.")
            compare(cardsIn(grid)[0].title, "Invoice from Northwind Traders")
        }

        function test_categoryChips() {
            fixture.reset("library")
            const p = page(libraryUrl)
            const chips = child(p, "categoryChips")
            tryCompare(chips, "count", 6)
            const labels = []
            for (let i = 0; i < chips.count; ++i)
                labels.push(chips.model[i].label)
            compare(labels, ["All", "receipt 9", "code 7", "chat 5", "design 4", "travel 3"])
            verify(chips.model[0].selected)
            tryVerify(() => findChild(p, "categoryChip:code 7") !== null)

            mouseClick(child(p, "categoryChip:code 7"))
            compare(library.selectedCategory, "code")
            const grid = child(p, "browseGrid")
            tryCompare(grid, "cardCount", 7)
            compare(child(child(p, "browseView"), "headingLine").text, "7 items captured and indexed.")
            verify(child(p, "categoryChip:code 7").selected)
            // The selected chip stays selected when clicked again.
            mouseClick(child(p, "categoryChip:code 7"))
            compare(library.selectedCategory, "code")
            mouseClick(child(p, "categoryChip:All"))
            compare(library.selectedCategory, "")
            tryCompare(grid, "cardCount", 30)
        }

        function test_searchResultsAndNothingFound() {
            fixture.reset("library")
            const p = page(libraryUrl)
            searchBar.text = "lisbon flight"
            tryVerify(() => library.searchActive && !library.searchLoading, 5000)
            verify(child(p, "searchResultsView").visible)
            verify(!child(p, "browseView").visible)
            const results = child(p, "resultsGrid")
            tryVerify(() => results.cardCount > 0)
            compare(child(child(p, "searchResultsView"), "headingLine").text,
                    library.searchCount === 1 ? "1 result found." : library.searchCount + " results found.")
            verify(cardTitled(results, "Flight booking to Lisbon") !== null,
                   cardsIn(results).map(c => c.title).join(", "))

            searchBar.text = "zzqx"
            tryVerify(() => !library.searchLoading && library.searchCount === 0, 5000)
            tryVerify(() => findChild(p, "nothingFound") !== null)
            compare(findChild(p, "nothingFound").title, "Nothing found")

            // Emptying the search returns to the library at once.
            searchBar.text = ""
            verify(child(p, "browseView").visible)
            verify(!child(p, "searchResultsView").visible)
        }

        function test_favoriteFromDashboardShowsOnFavorites() {
            fixture.reset("library")
            const dashboard = page(libraryUrl, { width: stage.width / 2 })
            const favorites = page(favoritesUrl, { x: stage.width / 2, width: stage.width / 2 })
            const grid = child(dashboard, "browseGrid")
            tryVerify(() => cardsIn(grid).length > 0)
            const before = fixture.favoriteCount()
            const favGrid = child(favorites, "favoritesGrid")
            tryCompare(favGrid, "cardCount", before)
            const card = cardsIn(grid).find(c => !c.isFavorite)
            verify(card)
            // Not a favourite and not under the pointer: no heart.
            compare(findChild(card, "favoriteButton"), null)
            mouseMove(card, card.width / 2, card.height / 2)
            tryVerify(() => findChild(card, "favoriteButton") !== null)
            const heart = findChild(card, "favoriteButton")
            tryCompare(heart, "opacity", 1)
            mouseClick(heart)
            compare(viewerState.isOpen, false) // the heart does not open the viewer
            compare(fixture.favoriteCount(), before + 1)
            tryCompare(favGrid, "cardCount", before + 1)
            tryVerify(() => card.isFavorite)
            compare(child(favorites, "favoritesCount").text, String(before + 1))
            // Away from the pointer, the heart stays on a favourite.
            mouseMove(stage, stage.width - 5, stage.height - 5)
            wait(300)
            compare(findChild(card, "favoriteButton").opacity, 1)
            compare(findChild(card, "favoriteButton").icon, "heart_filled")
            verify(cardTitled(favGrid, card.title) !== null)
        }

        function test_keyboardOpensACard() {
            fixture.reset("library")
            const p = page(libraryUrl)
            tryVerify(() => cardsIn(child(p, "browseGrid")).length > 0)
            p.forceActiveFocus()
            let focused = null
            for (let i = 0; i < 12 && !focused; ++i) {
                keyClick(Qt.Key_Tab)
                const item = stage.Window.activeFocusItem
                if (item && item.objectName === "screenshotCard")
                    focused = item
            }
            verify(focused, "Tab reaches a card")
            keyClick(Qt.Key_Return)
            verify(viewerState.isOpen)
            compare(viewerState.selectedId, focused.screenshotId)
            compare(viewerState.listSize, 30)
            viewerState.closeViewer()
            keyClick(Qt.Key_Space)
            compare(viewerState.selectedId, focused.screenshotId)
        }

        function test_wholeFlowByKeyboard() {
            fixture.reset("library")
            const shell = createTemporaryObject(shellComponent, stage)
            waitForRendering(shell)
            keyClick(Qt.Key_K, Qt.ControlModifier)
            for (const key of [Qt.Key_I, Qt.Key_N, Qt.Key_V, Qt.Key_O, Qt.Key_I, Qt.Key_C, Qt.Key_E])
                keyClick(key)
            tryVerify(() => library.searchActive && !library.searchLoading && library.searchCount > 0, 5000)
            let card = null
            for (let i = 0; i < 8 && !card; ++i) {
                keyClick(Qt.Key_Tab)
                const item = stage.Window.activeFocusItem
                if (item && item.objectName === "screenshotCard")
                    card = item
            }
            verify(card, "Tab moves from the search field to the results")
            keyClick(Qt.Key_Enter)
            tryVerify(() => findChild(shell, "imageViewer") !== null)
            tryVerify(() => findChild(shell, "imageViewer").activeFocus)
            compare(viewerState.selectedId, card.screenshotId)
            if (viewerState.listSize > 1) {
                keyClick(Qt.Key_Right)
                verify(viewerState.selectedId !== card.screenshotId)
                keyClick(Qt.Key_Left)
                compare(viewerState.selectedId, card.screenshotId)
            }
            // Tab to "Copy text from screenshot" and press it.
            let button = null
            for (let i = 0; i < 6 && !button; ++i) {
                keyClick(Qt.Key_Tab)
                const item = stage.Window.activeFocusItem
                if (item && item.objectName === "viewerButton:Copy text from screenshot")
                    button = item
            }
            verify(button, "Tab reaches the viewer's buttons")
            notices.clear()
            keyClick(Qt.Key_Space)
            compare(fixture.clipboardText(), viewerState.copyableText)
            verify(fixture.clipboardText().indexOf("Invoice") === 0)
            compare(notices.count, 1)
            compare(notices.signalArguments[0][0], "Text copied to clipboard")
            keyClick(Qt.Key_Escape)
            verify(!viewerState.isOpen)
            tryVerify(() => findChild(shell, "imageViewer") === null)
            compare(searchBar.text, "invoice")
            // Focus is back on the card it came from.
            compare(stage.Window.activeFocusItem, card)
            keyClick(Qt.Key_Escape)
            compare(searchBar.text, "")
        }

        function test_brokenFilesStayUsable() {
            fixture.reset("troubled")
            const p = page(libraryUrl)
            const grid = child(p, "browseGrid")
            tryCompare(grid, "cardCount", 6)
            const broken = ["In a deleted folder", "An empty file", "A corrupt file", "Twenty thousand square"]
            for (const title of broken) {
                const card = cardTitled(grid, title)
                verify(card, title)
                tryCompare(card, "imageStatus", Image.Error, 5000, title)
                verify(child(card, "brokenImage").visible, title)
            }
            const good = cardTitled(grid, "A good one")
            tryCompare(good, "imageStatus", Image.Ready, 5000)
            verify(!child(good, "brokenImage").visible)
            waitForRendering(p)
            wait(600) // the cascade
            save(p, "library_broken.png")

            // Still a card: favourite and open.
            const gone = cardTitled(grid, "In a deleted folder")
            const before = fixture.favoriteCount()
            mouseMove(gone, 10, 10)
            tryVerify(() => findChild(gone, "favoriteButton") !== null)
            mouseClick(findChild(gone, "favoriteButton"))
            compare(fixture.favoriteCount(), before + 1)
            mouseClick(gone, gone.width / 2, gone.height - 10)
            verify(viewerState.isOpen)
            compare(viewerState.title, "In a deleted folder")
        }

        function test_viewerRefusesAHugeImage() {
            fixture.reset("troubled")
            const shell = createTemporaryObject(shellComponent, stage)
            const grid = findChild(shell, "browseGrid")
            tryVerify(() => grid && cardTitled(grid, "Twenty thousand square") !== null)
            mouseClick(cardTitled(grid, "Twenty thousand square"))
            tryVerify(() => findChild(shell, "imageViewer") !== null)
            const viewer = findChild(shell, "imageViewer")
            tryVerify(() => child(viewer, "viewerBroken").visible, 5000)
            // The buttons still work on the file: the window stays responsive.
            verify(child(viewer, "viewerButton:Copy image").visible)
            keyClick(Qt.Key_Escape)
            verify(!viewerState.isOpen)
        }

        function test_viewerZoomsAndPans() {
            fixture.reset("library")
            const shell = createTemporaryObject(shellComponent, stage)
            const grid = findChild(shell, "browseGrid")
            tryVerify(() => grid && cardsIn(grid).length > 0)
            mouseClick(cardsIn(grid)[0])
            tryVerify(() => findChild(shell, "imageViewer") !== null)
            const viewer = findChild(shell, "imageViewer")
            const image = child(viewer, "viewerImage")
            tryCompare(image, "status", Image.Ready, 5000)
            const fitted = image.width
            // The picture fits inside the window less 56 at the sides and 72 at the top.
            verify(image.width <= stage.width - 112 + 0.5 && image.height <= stage.height - 128 + 0.5)
            mouseWheel(image, image.width / 2, image.height / 2, 0, 240)
            verify(viewer.zoom > 1.3, "zoom " + viewer.zoom)
            verify(image.width > fitted)
            for (let i = 0; i < 30; ++i)
                mouseWheel(image, image.width / 2, image.height / 2, 0, 240)
            compare(viewer.zoom, viewer.maxZoom)
            const before = viewer.panX
            mouseDrag(image, image.width / 2, image.height / 2, -120, 0)
            verify(viewer.panX < before)
            // A click on the picture does not close; one on the backdrop does.
            mouseClick(image, image.width / 2, image.height / 2)
            verify(viewerState.isOpen)
            keyClick(Qt.Key_0)
            compare(viewer.zoom, 1)
            mouseClick(child(viewer, "viewerBackdrop"), 20, stage.height - 20)
            verify(!viewerState.isOpen)
        }

        function test_recentGroupsByDay() {
            fixture.reset("library")
            const p = page(recentUrl)
            const timeline = child(p, "recentTimeline")
            tryVerify(() => cardsIn(timeline).length > 0)
            verify(findChild(p, "dayHeader:Today") !== null)
            verify(findChild(p, "dayHeader:Yesterday") !== null)
            // A card opens the viewer with its own day only.
            const card = cardsIn(timeline)[0]
            mouseClick(card)
            verify(viewerState.isOpen)
            verify(viewerState.listSize < 30 && viewerState.listSize === card.groupSize)
        }

        function test_emptyPages() {
            fixture.reset("empty")
            const recent = page(recentUrl)
            tryVerify(() => findChild(recent, "emptyRecent") !== null)
            compare(findChild(recent, "emptyRecent").title, "No activity yet")
            const favorites = page(favoritesUrl)
            tryVerify(() => findChild(favorites, "emptyFavorites") !== null)
            compare(findChild(favorites, "emptyFavorites").title, "No favorites yet")
        }

        function test_renders() {
            fixture.reset("library")
            const shell = createTemporaryObject(shellComponent, stage)
            shellModel.setLibraryCounts(30, 10)
            const grid = findChild(shell, "browseGrid")
            tryVerify(() => grid && cardsIn(grid).length > 0)
            waitForImages(grid)
            wait(700) // the cascade
            save(shell, "library_dashboard.png")

            const first = cardsIn(grid)[1]
            mouseMove(first, first.width / 2, first.height / 2)
            wait(400)
            save(shell, "library_dashboard_hover.png")

            appRouter.go("/recent")
            const pages = findChild(shell, "shellPages")
            tryVerify(() => pages.currentItem && pages.currentItem.objectName === "RecentPage" && !pages.busy)
            waitForImages(findChild(pages.currentItem, "recentTimeline"))
            wait(700)
            save(shell, "library_recent.png")

            appRouter.go("/favorites")
            tryVerify(() => pages.currentItem && pages.currentItem.objectName === "FavoritesPage" && !pages.busy)
            waitForImages(findChild(pages.currentItem, "favoritesGrid"))
            wait(700)
            save(shell, "library_favorites.png")

            mouseClick(cardsIn(findChild(pages.currentItem, "favoritesGrid"))[0])
            const viewer = findChild(shell, "imageViewer")
            tryCompare(findChild(viewer, "viewerImage"), "status", Image.Ready, 5000)
            wait(500)
            save(shell, "library_viewer.png")
            keyClick(Qt.Key_Escape)

            appRouter.go("/")
            searchBar.text = "invoice"
            tryVerify(() => library.searchActive && !library.searchLoading, 5000)
            tryVerify(() => pages.currentItem && pages.currentItem.objectName === "LibraryPage" && !pages.busy)
            waitForImages(findChild(pages.currentItem, "resultsGrid"))
            wait(700)
            save(shell, "library_search.png")
        }
    }
}
