import QtQuick
import QtQuick.Controls
import QtTest
import Lorimek
import "qrc:/features/collections"
import "qrc:/features/shell"

// The collections screens over a real library: creating (colours by count, trimming, blank
// names ignored), renaming, deleting, the cards and their counts, opening a collection by
// pointer and keyboard, and the detail page's states.
Item {
    id: stage
    width: 1440
    height: 900

    TestCase {
        id: testCase
        name: "Collections"
        when: windowShown

        Component {
            id: listComponent
            CollectionsPage { width: stage.width; height: stage.height }
        }
        Component {
            id: shellComponent
            AppShell { width: 1440; height: 900 }
        }
        Component {
            id: noticeSpy
            SignalSpy { target: viewerState; signalName: "notice" }
        }
        Component {
            id: detailComponent
            CollectionDetailPage { width: stage.width; height: stage.height }
        }

        function init() {
            testLibrary.open()
            appRouter.go("/collections")
        }

        function cleanupTestCase() {
            testLibrary.close()
        }

        function child(parent, name) {
            const found = findChild(parent, name)
            verify(found !== null, "no item named " + name)
            return found
        }

        function card(page, id) {
            return findChild(page, "collectionCard:" + id)
        }

        function showList() {
            const page = createTemporaryObject(listComponent, stage)
            verify(page)
            waitForRendering(page)
            return page
        }

        // Opens the create dialog with `open`, types `text` into its field and presses `key`.
        function typeIntoDialog(dialog, text, key) {
            tryCompare(dialog, "opened", true)
            const field = child(dialog.contentItem, "collectionNameField")
            tryCompare(field, "activeFocus", true)
            field.text = text
            keyClick(key)
            tryCompare(dialog, "visible", false)
        }

        function save(item, name) {
            grabImage(item).save(renderDir + "/" + name)
        }

        function test_emptyStateCreatesTheFirstCollectionInBlue() {
            const page = showList()
            verify(child(page, "collectionsEmptyState").visible)
            verify(!child(page, "collectionsGrid").visible)
            mouseClick(child(page, "emptyStateAction"))
            typeIntoDialog(child(page, "createCollectionDialog"), "   Receipts  ", Qt.Key_Return)
            tryCompare(collectionsModel.list, "count", 1)
            compare(testLibrary.collectionCount(), 1)
            const stored = testLibrary.collection(collectionsModel.list.idAt(0))
            compare(stored.name, "Receipts")
            compare(stored.color, "#3b82f6")
            verify(!child(page, "collectionsEmptyState").visible)
            tryVerify(() => child(page, "collectionsGrid").visible)
        }

        function test_cancelAndBlankCreateNothing() {
            const page = showList()
            const dialog = child(page, "createCollectionDialog")
            page.startCreate()
            typeIntoDialog(dialog, "Kept out", Qt.Key_Escape)
            page.startCreate()
            typeIntoDialog(dialog, "  \t ", Qt.Key_Return)
            page.startCreate()
            tryCompare(dialog, "opened", true)
            mouseClick(child(dialog.contentItem, "dialogCancel"))
            tryCompare(dialog, "visible", false)
            wait(50)
            compare(testLibrary.collectionCount(), 0)
            verify(child(page, "collectionsEmptyState").visible)
        }

        function test_colourFollowsTheCountAtCreation() {
            for (let i = 0; i < 8; ++i)
                testLibrary.createCollection("Existing " + i)
            const page = showList()
            tryCompare(collectionsModel.list, "count", 8)
            compare(collectionsModel.colorForNew(), Qt.color("#3b82f6"))
            page.startCreate()
            typeIntoDialog(child(page, "createCollectionDialog"), "Ninth", Qt.Key_Return)
            tryCompare(collectionsModel.list, "count", 9)
            // Newest first: the ninth is the first card, blue again.
            const ninth = collectionsModel.list.idAt(0)
            compare(testLibrary.collection(ninth).name, "Ninth")
            compare(testLibrary.collection(ninth).color, "#3b82f6")
            tryVerify(() => card(page, ninth) !== null)
            compare(card(page, ninth).collectionColor, Qt.color("#3b82f6"))
        }

        function test_deleteFromTheMenuKeepsOtherColours() {
            const a = testLibrary.createCollection("A") // blue
            const b = testLibrary.createCollection("B") // navy
            const c = testLibrary.createCollection("C") // teal
            const page = showList()
            tryVerify(() => card(page, b) !== null)
            const menuButton = child(card(page, b), "collectionMenuButton")
            mouseClick(menuButton)
            const menu = child(menuButton, "collectionMenu")
            tryCompare(menu, "opened", true)
            mouseClick(child(menu, "deleteCollection"))
            tryVerify(() => card(page, b) === null)
            compare(testLibrary.collection(b).name, undefined)
            compare(testLibrary.collection(a).color, "#3b82f6")
            compare(testLibrary.collection(c).color, "#0d9488")
            // Two exist now: the next one takes the third colour, like C.
            compare(collectionsModel.colorForNew(), Qt.color("#0d9488"))
        }

        function test_renameTrimsAndKeepsTheNameWhenBlank() {
            const id = testLibrary.createCollection("Invoices")
            const page = showList()
            tryVerify(() => card(page, id) !== null)
            const menuButton = child(card(page, id), "collectionMenuButton")
            mouseClick(menuButton)
            const menu = child(menuButton, "collectionMenu")
            tryCompare(menu, "opened", true)
            mouseClick(child(menu, "renameCollection"))
            const dialog = child(page, "renameCollectionDialog")
            tryCompare(dialog, "opened", true)
            compare(child(dialog.contentItem, "collectionNameField").text, "Invoices")
            typeIntoDialog(dialog, "   ", Qt.Key_Return)
            wait(50)
            compare(testLibrary.collection(id).name, "Invoices")

            page.startRename(id, "Invoices")
            typeIntoDialog(dialog, "  Bills 2025 ", Qt.Key_Enter)
            tryCompare(findChild(card(page, id), "collectionName"), "text", "Bills 2025")
            compare(testLibrary.collection(id).name, "Bills 2025")
        }

        function test_cardCountFollowsTheStoreAndOpensTheCollection() {
            const id = testLibrary.createCollection("Trips")
            const page = showList()
            tryVerify(() => card(page, id) !== null)
            compare(findChild(card(page, id), "collectionCount").text, "0")
            const shot = testLibrary.addScreenshot("Boarding pass")
            testLibrary.addToCollection(id, shot)
            tryCompare(findChild(card(page, id), "collectionCount"), "text", "1")
            mouseClick(findChild(card(page, id), "collectionName"))
            compare(appRouter.location, "/collections/" + id)
        }

        function test_keyboardOpensACollection() {
            const id = testLibrary.createCollection("Keyboard")
            const page = showList()
            tryVerify(() => card(page, id) !== null)
            const target = card(page, id)
            target.forceActiveFocus()
            verify(target.activeFocus)
            keyClick(Qt.Key_Return)
            compare(appRouter.location, "/collections/" + id)
            // Tab moves on to the card's menu, and Space opens it.
            appRouter.go("/collections")
            target.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            const menuButton = child(target, "collectionMenuButton")
            verify(menuButton.activeFocus)
            keyClick(Qt.Key_Space)
            tryCompare(child(menuButton, "collectionMenu"), "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(child(menuButton, "collectionMenu"), "visible", false)
        }

        // Presses Tab until `target` has the keys; a focus chain that never reaches it fails.
        function tabTo(target) {
            for (let i = 0; i < 20 && !target.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(target.activeFocus, "Tab never reached " + target.objectName)
        }

        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        // A user without a pointer creates, renames and deletes a collection, and the keys stay
        // on the page after each dialog and menu closes.
        function test_createRenameDeleteByKeyboard() {
            const other = testLibrary.createCollection("Older")
            const page = showList()
            tryVerify(() => card(page, other) !== null)
            card(page, other).forceActiveFocus()

            const newButton = findChild(page, "newCollectionButton")
            verify(newButton !== null)
            tabTo(newButton)
            keyClick(Qt.Key_Space)
            const create = child(page, "createCollectionDialog")
            tryCompare(create, "opened", true)
            tryCompare(child(create.contentItem, "collectionNameField"), "activeFocus", true)
            typeText("Trips")
            keyClick(Qt.Key_Return)
            tryCompare(create, "visible", false)
            tryCompare(collectionsModel.list, "count", 2)
            const id = collectionsModel.list.idAt(0)
            compare(testLibrary.collection(id).name, "Trips")
            // The keys are on the new collection's card.
            tryVerify(() => card(page, id) !== null && card(page, id).activeFocus, 1000,
                      "the keys did not land on the new card")
            const menuButton = child(card(page, id), "collectionMenuButton")
            tabTo(menuButton)
            keyClick(Qt.Key_Space)
            const menu = child(menuButton, "collectionMenu")
            tryCompare(menu, "opened", true)
            keyClick(Qt.Key_Down)
            compare(menu.currentIndex, 0)
            keyClick(Qt.Key_Return)
            const rename = child(page, "renameCollectionDialog")
            tryCompare(rename, "opened", true)
            tryCompare(child(rename.contentItem, "collectionNameField"), "activeFocus", true)
            typeText("Flights")
            keyClick(Qt.Key_Return)
            tryCompare(rename, "visible", false)
            tryCompare(findChild(card(page, id), "collectionName"), "text", "Flights")
            tryVerify(() => menuButton.activeFocus, 1000, "the keys did not return to the menu button")

            keyClick(Qt.Key_Space)
            tryCompare(menu, "opened", true)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(menu.currentIndex, 1)
            keyClick(Qt.Key_Return)
            tryVerify(() => card(page, id) === null)
            compare(testLibrary.collection(id).name, undefined)
            tryVerify(() => card(page, other).activeFocus, 1000, "the keys did not move to the remaining card")
        }

        function test_unusualNamesAreStoredAsTypedAndCut() {
            const longName = "w".repeat(10000)
            const multiline = "Tax\n2025"
            const rtl = "\u05e7\u05d1\u05dc\u05d5\u05ea \ud83e\uddfe"
            const ids = [longName, multiline, rtl].map(name => collectionsModel.create(name))
            const page = showList()
            tryVerify(() => card(page, ids[0]) !== null)
            compare(testLibrary.collection(ids[0]).name.length, 10000)
            compare(testLibrary.collection(ids[1]).name, multiline)
            compare(testLibrary.collection(ids[2]).name, rtl)
            const longLabel = findChild(card(page, ids[0]), "collectionName")
            verify(longLabel.truncated)
            verify(longLabel.width < 400)
            const multiLabel = findChild(card(page, ids[1]), "collectionName")
            compare(multiLabel.text, "Tax 2025")
            compare(multiLabel.lineCount, 1)
        }

        function test_detailOfAMissingOrNonNumericId_data() {
            return [ { tag: "not a number", id: -1 }, { tag: "unknown", id: 987654 } ]
        }

        function test_detailOfAMissingOrNonNumericId(data) {
            const page = createTemporaryObject(detailComponent, stage, { collectionId: data.id })
            waitForRendering(page)
            verify(child(page, "collectionNotFound").visible)
            verify(!child(page, "collectionHeader").visible)
            compare(findChild(child(page, "collectionNotFound"), "emptyStateAction").visible, false)
        }

        function test_detailShowsEmptyAndFollowsDeletion() {
            const id = testLibrary.createCollection("Bug reports")
            const page = createTemporaryObject(detailComponent, stage, { collectionId: id })
            waitForRendering(page)
            verify(child(page, "collectionHeader").visible)
            compare(child(page, "collectionTitle").text, "Bug reports")
            compare(child(page, "collectionTotal").text, "0")
            compare(child(page, "collectionDot").color, Qt.color("#3b82f6"))
            verify(child(page, "emptyCollection").visible)
            verify(!child(page, "collectionNotFound").visible)

            testLibrary.addToCollection(id, testLibrary.addScreenshot("Crash dialog"))
            tryCompare(child(page, "collectionTotal"), "text", "1")
            verify(!child(page, "emptyCollection").visible)

            mouseClick(child(page, "backToCollections"))
            compare(appRouter.location, "/collections")

            testLibrary.deleteCollection(id)
            tryVerify(() => child(page, "collectionNotFound").visible)
            verify(!child(page, "collectionHeader").visible)
        }

        // The screenshot card of `shotId` under `root`, or null.
        function screenshotCard(root, shotId) {
            const items = [root]
            while (items.length > 0) {
                const item = items.pop()
                if (item.objectName === "screenshotCard" && item.screenshotId === shotId)
                    return item
                for (let i = 0; i < item.children.length; ++i)
                    items.push(item.children[i])
            }
            return null
        }

        // Opens the "···" menu of a card by keyboard: focus on the card, Tab to the button,
        // Space. Returns the button.
        function openCardMenu(page, shotId) {
            let target = null
            tryVerify(() => (target = screenshotCard(page, shotId)) !== null, 5000)
            target.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            const button = child(target, "screenshotMenuButton")
            verify(button.activeFocus, "Tab did not reach the card's menu button")
            keyClick(Qt.Key_Space)
            tryCompare(child(button, "screenshotMenu"), "opened", true)
            return button
        }

        // The entry of `menu` showing `text`, or null.
        function entry(menu, text) {
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if (item && item.text === text)
                    return item
            }
            return null
        }

        // Clicks the entry of the open `menu` showing `text` once the menu has laid out its
        // entries (until then they overlap at the top and a click lands on another one).
        function choose(menu, text) {
            tryVerify(() => !isPolishScheduled(menu.contentItem))
            const found = entry(menu, text)
            verify(found !== null, "no entry " + text)
            mouseClick(found)
        }

        // Opens "Add to collection" of an open screenshot menu and returns the submenu.
        function openAddMenu(button) {
            const menu = child(button, "screenshotMenu")
            choose(menu, "Add to collection")
            const sub = child(button, "addToCollectionMenu")
            tryCompare(sub, "opened", true)
            return sub
        }

        function test_cardMenuAddsAndRemovesMemberships() {
            const trips = testLibrary.createCollection("Trips")
            const receipts = testLibrary.createCollection("Receipts")
            const ticket = testLibrary.addScreenshot("Train ticket", "Zurich HB 08:12 Platform 7")
            const map = testLibrary.addScreenshot("City map")
            testLibrary.addToCollection(trips, ticket)
            testLibrary.addToCollection(trips, map)
            const list = createTemporaryObject(listComponent, stage, { width: 700, height: 400 })
            const page = createTemporaryObject(detailComponent, stage, { collectionId: trips })
            waitForRendering(page)
            tryCompare(child(page, "collectionTotal"), "text", "2")

            // The ticket belongs to Trips only: Trips checked, Receipts not.
            let button = openCardMenu(page, ticket)
            const menu = child(button, "screenshotMenu")
            verify(entry(menu, "Remove from this collection").visible)
            verify(entry(menu, "Copy text").visible)
            verify(entry(menu, "Show in folder").visible)
            let sub = openAddMenu(button)
            compare(entry(sub, "Trips").checked, true)
            compare(entry(sub, "Receipts").checked, false)
            verify(entry(sub, "New collection\u2026") !== null)
            choose(sub, "Receipts")
            tryCompare(menu, "visible", false)
            compare(testLibrary.collectionsOf(ticket).map(Number).sort(), [trips, receipts].sort())
            tryCompare(findChild(card(list, receipts), "collectionCount"), "text", "1")

            // Choosing a checked collection takes the screenshot out: it leaves this page.
            button = openCardMenu(page, ticket)
            sub = openAddMenu(button)
            compare(entry(sub, "Receipts").checked, true)
            choose(sub, "Trips")
            tryCompare(child(page, "collectionTotal"), "text", "1")
            tryVerify(() => screenshotCard(page, ticket) === null)
            compare(testLibrary.collectionsOf(ticket).map(Number), [receipts])
            tryCompare(findChild(card(list, trips), "collectionCount"), "text", "1")

            // Without recognised text there is nothing to copy; removal empties the page.
            button = openCardMenu(page, map)
            const mapMenu = child(button, "screenshotMenu")
            verify(!entry(mapMenu, "Copy text").visible)
            choose(mapMenu, "Remove from this collection")
            tryVerify(() => child(page, "emptyCollection").visible)
            compare(child(page, "collectionTotal").text, "0")
            compare(testLibrary.collectionsOf(map).length, 0)
        }

        function test_newCollectionFromTheMenuHoldsTheScreenshot() {
            testLibrary.createCollection("Existing")
            const shot = testLibrary.addScreenshot("Error dialog", "Access denied")
            const holder = testLibrary.createCollection("Holder")
            testLibrary.addToCollection(holder, shot)
            const page = createTemporaryObject(detailComponent, stage, { collectionId: holder })
            waitForRendering(page)
            const button = openCardMenu(page, shot)
            const sub = openAddMenu(button)
            choose(sub, "New collection\u2026")
            const dialog = child(button, "newCollectionForScreenshotDialog")
            typeIntoDialog(dialog, "  Bugs to file ", Qt.Key_Return)
            tryCompare(collectionsModel.list, "count", 3)
            const created = collectionsModel.list.idAt(0)
            compare(testLibrary.collection(created).name, "Bugs to file")
            // Two existed: the third colour.
            compare(testLibrary.collection(created).color, "#0d9488")
            compare(testLibrary.collection(created).itemCount, 1)
            verify(testLibrary.collectionsOf(shot).map(Number).indexOf(created) >= 0)

            // Esc in the dialog creates nothing.
            const again = openCardMenu(page, shot)
            choose(openAddMenu(again), "New collection\u2026")
            typeIntoDialog(child(again, "newCollectionForScreenshotDialog"), "Not this", Qt.Key_Escape)
            wait(50)
            compare(testLibrary.collectionCount(), 3)
        }

        // The highlighted entry of `menu`, or null.
        function current(menu) {
            return menu.currentIndex >= 0 ? menu.itemAt(menu.currentIndex) : null
        }

        // Moves through the open `menu` with Up or Down until the entry showing `text` is current.
        function arrowTo(menu, text) {
            const target = entry(menu, text)
            verify(target !== null, "no entry " + text)
            let index = 0
            while (menu.itemAt(index) !== target)
                ++index
            for (let i = 0; i < menu.count && !(current(menu) && current(menu).text === text); ++i)
                keyClick(menu.currentIndex > index ? Qt.Key_Up : Qt.Key_Down)
            verify(current(menu) && current(menu).text === text, "Down never reached " + text)
            verify(current(menu).activeFocus)
        }

        function test_screenshotMenuByKeyboardAlone() {
            const trips = testLibrary.createCollection("Trips")
            const receipts = testLibrary.createCollection("Receipts")
            const shot = testLibrary.addScreenshot("Boarding pass", "Gate B12 Seat 14C")
            testLibrary.addToCollection(trips, shot)
            const page = createTemporaryObject(detailComponent, stage, { collectionId: trips })
            waitForRendering(page)

            const button = openCardMenu(page, shot)
            compare(button.Accessible.role, Accessible.Button)
            compare(button.Accessible.name, "Screenshot actions")
            const menu = child(button, "screenshotMenu")
            verify(menu.activeFocus, "the open menu does not take the keys")
            // Every entry a user can reach is a named menu item; hidden ones are skipped.
            const reached = []
            for (let i = 0; i < menu.count; ++i) {
                keyClick(Qt.Key_Down)
                const highlighted = current(menu)
                if (reached.indexOf(highlighted.text) < 0) {
                    reached.push(highlighted.text)
                    compare(highlighted.Accessible.role, Accessible.MenuItem)
                    compare(highlighted.Accessible.name, highlighted.text)
                }
            }
            compare(reached, ["Add to collection", "Remove from this collection", "Copy text", "Show in folder"])

            // Right opens the submenu on its first entry; Return adds to the unchecked one.
            arrowTo(menu, "Add to collection")
            keyClick(Qt.Key_Right)
            const sub = child(button, "addToCollectionMenu")
            tryCompare(sub, "opened", true)
            waitForRendering(page)
            save(page.Window.contentItem, "card_menu.png")
            const tripsEntry = entry(sub, "Trips")
            compare(tripsEntry.Accessible.role, Accessible.MenuItem)
            compare(tripsEntry.Accessible.checkable, true)
            compare(tripsEntry.Accessible.checked, true)
            compare(entry(sub, "Receipts").Accessible.checked, false)
            arrowTo(sub, "Receipts")
            keyClick(Qt.Key_Return)
            tryCompare(menu, "visible", false)
            compare(testLibrary.collectionsOf(shot).map(Number).sort(), [trips, receipts].sort())

            // Esc closes the menu and leaves the keys on the button.
            keyClick(Qt.Key_Space)
            tryCompare(menu, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "visible", false)
            verify(button.activeFocus, "Esc did not return to the menu button")

            // "New collection…" by Enter: the dialog takes the name, Enter creates.
            keyClick(Qt.Key_Return)
            tryCompare(menu, "opened", true)
            arrowTo(menu, "Add to collection")
            keyClick(Qt.Key_Right)
            tryCompare(sub, "opened", true)
            arrowTo(sub, "New collection\u2026")
            keyClick(Qt.Key_Enter)
            typeIntoDialog(child(button, "newCollectionForScreenshotDialog"), "Flights", Qt.Key_Return)
            tryCompare(collectionsModel.list, "count", 3)
            compare(testLibrary.collectionsOf(shot).length, 3)

            // "Remove from this collection" takes it off the page.
            keyClick(Qt.Key_Space)
            tryCompare(menu, "opened", true)
            arrowTo(menu, "Remove from this collection")
            keyClick(Qt.Key_Return)
            tryVerify(() => child(page, "emptyCollection").visible)
            compare(testLibrary.collectionsOf(shot).map(Number).indexOf(trips), -1)
        }

        // Every grid of screenshots offers the menu; outside a collection there is nothing to
        // remove the screenshot from.
        function test_cardMenuOnEveryGrid_data() {
            return [{ tag: "dashboard", route: "/", grid: "browseGrid", name: "Screenshots" },
                    { tag: "recent", route: "/recent", grid: "recentTimeline", name: "Recent screenshots" },
                    { tag: "favorites", route: "/favorites", grid: "favoritesGrid", name: "Screenshots" }]
        }
        function test_cardMenuOnEveryGrid(data) {
            const inbox = testLibrary.createCollection("Inbox")
            const shot = testLibrary.addScreenshot("Parking receipt", "Level 3 Bay 41")
            library.setFavorite(shot, true)
            appRouter.go(data.route)
            const shell = createTemporaryObject(shellComponent, stage)
            waitForRendering(shell)
            // Its scroll bar is named after what it scrolls.
            tryVerify(() => findChild(shell, data.grid) !== null)
            compare(findChild(shell, data.grid).ScrollBar.vertical.Accessible.name, data.name)

            const button = openCardMenu(shell, shot)
            const menu = child(button, "screenshotMenu")
            verify(!entry(menu, "Remove from this collection").visible)
            verify(entry(menu, "Copy text").visible)
            arrowTo(menu, "Add to collection")
            keyClick(Qt.Key_Right)
            const sub = child(button, "addToCollectionMenu")
            tryCompare(sub, "opened", true)
            compare(entry(sub, "Inbox").checked, false)
            arrowTo(sub, "Inbox")
            keyClick(Qt.Key_Return)
            tryVerify(() => testLibrary.collection(inbox).itemCount === 1)
            compare(testLibrary.collectionsOf(shot).map(Number), [inbox])
        }

        function test_copyTextFromTheCardMenu() {
            const holder = testLibrary.createCollection("Notes")
            const shot = testLibrary.addScreenshot("Wi-Fi", "  Network: Harbour-5G  ")
            testLibrary.addToCollection(holder, shot)
            const page = createTemporaryObject(detailComponent, stage, { collectionId: holder })
            waitForRendering(page)
            const notices = createTemporaryObject(noticeSpy, testCase)
            const button = openCardMenu(page, shot)
            choose(child(button, "screenshotMenu"), "Copy text")
            tryCompare(notices, "count", 1)
            compare(notices.signalArguments[0][0], "Text copied to clipboard")
        }

        function test_viewerMenuOnACollectionPage() {
            const holder = testLibrary.createCollection("Viewer")
            const other = testLibrary.createCollection("Elsewhere")
            const shot = testLibrary.addScreenshot("Dashboard")
            testLibrary.addToCollection(holder, shot)
            appRouter.go("/collections/" + holder)
            const shell = createTemporaryObject(shellComponent, stage)
            waitForRendering(shell)
            let target = null
            tryVerify(() => (target = screenshotCard(shell, shot)) !== null, 5000)
            target.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => viewerState.isOpen)
            const viewer = findChild(shell, "imageViewer")
            tryVerify(() => findChild(viewer, "viewerButton:Screenshot actions") !== null)
            const button = findChild(viewer, "viewerButton:Screenshot actions")
            const menu = child(button, "screenshotMenu")
            // Esc closes the menu, not the viewer.
            button.forceActiveFocus()
            keyClick(Qt.Key_Space)
            tryCompare(menu, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "visible", false)
            verify(viewerState.isOpen)
            verify(button.activeFocus)

            mouseClick(button)
            tryCompare(menu, "opened", true)
            verify(entry(menu, "Remove from this collection").visible)
            verify(!entry(menu, "Copy text").visible)
            choose(menu, "Add to collection")
            const sub = child(button, "addToCollectionMenu")
            tryCompare(sub, "opened", true)
            compare(entry(sub, "Viewer").checked, true)
            wait(400) // the image fades in
            save(shell.Window.contentItem, "viewer_menu.png")
            choose(sub, "Elsewhere")
            tryVerify(() => testLibrary.collection(other).itemCount === 1)
            viewerState.closeViewer()
            shell.destroy()
        }

        function test_renderGridAndDetail() {
            const colours = ["#2563eb", "#0f766e", "#9333ea", "#db2777", "#ea580c", "#475569"]
            const names = ["Receipts", "Design inspiration", "Bug reports", "Travel 2025",
                           "Recipes to try", "Onboarding screens", "Invoices \u2014 Harbour Logistics", "Empty for now"]
            const ids = names.map(name => testLibrary.createCollection(name))
            for (let i = 0; i < 6; ++i) {
                for (let j = 0; j <= i % 3; ++j)
                    testLibrary.addToCollection(ids[i], testLibrary.addScreenshot(names[i] + " " + j, "", 1600, 1000, colours[(i + j) % colours.length]))
            }
            appRouter.go("/collections")
            const shell = createTemporaryObject(shellComponent, stage)
            tryCompare(collectionsModel.list, "count", 8)
            waitForRendering(shell)
            wait(900) // covers decode, the cascade settles
            save(shell, "collections.png")

            appRouter.go("/collections/" + ids[7])
            wait(700)
            save(shell, "collection_empty.png")
            appRouter.go("/collections/" + ids[1])
            wait(700)
            save(shell, "collection_detail.png")
            appRouter.go("/collections/not-a-number")
            wait(700)
            save(shell, "collection_not_found.png")
            shell.destroy()
        }
    }
}
