import QtQuick
import QtQuick.Controls
import QtTest
import Lorimek
import "qrc:/features/settings"
import "qrc:/features/shell"

// The settings screen over a real library: watched folders (added through the folder picker,
// removed, missing on disk), the exclude patterns committed on Enter and on focus loss, the
// pause switch reaching the pipeline, the privacy texts per mode, cloud sync when signed in, and
// a failed save shown to the user.
Rectangle {
    id: stage
    width: 1440
    color: Theme.pageBackground
    height: 900

    TestCase {
        id: testCase
        name: "Settings"
        when: windowShown

        Component {
            id: shellComponent
            AppShell { width: stage.width; height: stage.height }
        }
        Component {
            id: pageComponent
            SettingsPage { width: stage.width; height: stage.height }
        }

        property var page: null

        function child(name) {
            const found = findChild(page, name)
            verify(found !== null, "no item named " + name)
            return found
        }

        function show() {
            // One page at a time: a second one would draw over the first in the renders.
            if (page)
                page.destroy()
            page = createTemporaryObject(pageComponent, stage)
            verify(page)
            waitForRendering(page)
        }

        function stored() {
            return JSON.parse(testLibrary.storedSettings())
        }

        function cleanupTestCase() {
            testLibrary.close()
        }

        function test_foldersAddedWithThePickerAndRemoved() {
            testLibrary.open()
            show()
            const watched = testLibrary.makeFolder("watched")
            tryCompare(settingsModel.folders, "count", 1)
            const row = findChild(page, "folderRow:" + watched)
            verify(row !== null)
            compare(row.Accessible.name, watched)
            compare(findChild(row, "removeFolder").Accessible.name, "Remove " + watched)

            const added = testLibrary.makeFolder("Pictures/Captures")
            const picker = child("folderDialog")
            compare(picker.title, "Choose a folder to watch")
            picker.open()
            picker.selectedFolder = "file://" + added
            picker.accept()
            tryCompare(settingsModel.folders, "count", 2)
            compare(stored().watchedFolders, [watched, added])

            // The same folder again changes nothing; cancelling changes nothing.
            const before = testLibrary.storedSettings()
            picker.open()
            picker.selectedFolder = "file://" + added
            picker.accept()
            picker.open()
            picker.reject()
            wait(50)
            compare(settingsModel.folders.count, 2)
            compare(testLibrary.storedSettings(), before)

            mouseClick(findChild(findChild(page, "folderRow:" + watched), "removeFolder"))
            tryCompare(settingsModel.folders, "count", 1)
            compare(stored().watchedFolders, [added])
            mouseClick(findChild(findChild(page, "folderRow:" + added), "removeFolder"))
            tryCompare(settingsModel.folders, "count", 0)
            compare(stored().watchedFolders, [])
            // Only the button and the note are left.
            verify(child("addFolderButton").visible)
        }

        function test_deletedFolderShowsAsMissing() {
            testLibrary.open()
            const gone = testLibrary.makeFolder("gone")
            settingsModel.addFolderPath(gone)
            testLibrary.removeFolder(gone)
            show()
            const row = findChild(page, "folderRow:" + gone)
            verify(row !== null)
            verify(findChild(row, "folderMissing").visible)
            verify(!findChild(findChild(page, "folderRow:" + testLibrary.makeFolder("watched")), "folderMissing").visible)
            // The watcher carries on with the folders that are there.
            testLibrary.writeImage(testLibrary.makeFolder("watched"), "after-missing.png")
            tryVerify(() => testLibrary.indexedCount() === 1, 10000)
        }

        function test_excludePatternsCommitOnEnterAndOnFocusLoss() {
            testLibrary.open()
            show()
            const field = child("settingsTextField")
            compare(field.Accessible.name, "Never index paths containing\u2026")
            compare(field.placeholderText, "comma-separated, e.g. banking, private, wallet")
            field.forceActiveFocus()
            field.text = "banking ,  Private, , ,wallet "
            keyClick(Qt.Key_Return)
            tryVerify(() => JSON.stringify(stored().excludePatterns) === JSON.stringify(["banking", "Private", "wallet"]))

            // In and out again without typing: saved again, the same patterns.
            let changes = 0
            const counter = () => ++changes
            settingsModel.settingsChanged.connect(counter)
            field.forceActiveFocus()
            child("addFolderButton").forceActiveFocus()
            settingsModel.settingsChanged.disconnect(counter)
            compare(changes, 1)
            compare(stored().excludePatterns, ["banking", "Private", "wallet"])

            // Thousands of commas.
            field.forceActiveFocus()
            field.text = ",".repeat(5000) + " receipts " + ",".repeat(5000)
            keyClick(Qt.Key_Enter)
            tryVerify(() => JSON.stringify(stored().excludePatterns) === JSON.stringify(["receipts"]))
        }

        function test_pauseSwitchHoldsAndResumesTheQueue() {
            testLibrary.open()
            show()
            const toggle = child("pauseIndexingSwitch")
            compare(toggle.Accessible.name, "Pause indexing")
            verify(!toggle.checked)
            mouseClick(toggle)
            tryCompare(toggle, "checked", true)
            verify(testLibrary.pipelinePaused())
            compare(stored().indexingPaused, true)
            testLibrary.discover("one.png")
            testLibrary.discover("two.png")
            wait(300)
            compare(testLibrary.queued(), 2)
            compare(testLibrary.indexedCount(), 0)
            tryCompare(child("indexingState"), "text", "Indexing is paused \u2014 2 screenshots are waiting.")
            compare(shellModel.indexingText, "Indexing paused \u00B7 2 waiting")
            verify(shellModel.indexingPaused)

            // By keyboard: focus the switch and press Space to resume.
            toggle.forceActiveFocus()
            keyClick(Qt.Key_Space)
            tryCompare(toggle, "checked", false)
            verify(!testLibrary.pipelinePaused())
            tryVerify(() => testLibrary.indexedCount() === 2, 5000)
            compare(stored().indexingPaused, false)
            tryCompare(shellModel, "indexingText", "All screenshots indexed")
        }

        function test_privacyTextsPerMode() {
            // No backend configured: local only.
            testLibrary.open(false)
            show()
            verify(settingsModel.bannerText.indexOf("Screenshots are read and indexed on this device.") >= 0)
            verify(settingsModel.privacyNote.indexOf("Screenshots are read and indexed on this device.") >= 0)
            verify(settingsModel.bannerText.indexOf("secure connection") < 0)
            verify(!child("cloudSyncSection").visible)

            // A backend, signed out: still local only.
            testLibrary.open(true)
            show()
            verify(settingsModel.bannerText.indexOf("Screenshots are read and indexed on this device.") >= 0)
            verify(!child("cloudSyncSection").visible)

            // Signed in: the enrichment function is named; no images uploaded while sync is off.
            testLibrary.signIn("ada@example.com")
            tryCompare(settingsModel, "signedIn", true)
            verify(settingsModel.bannerText.indexOf("reduced image") >= 0)
            verify(settingsModel.bannerText.indexOf("enrichment function") >= 0)
            verify(settingsModel.bannerText.indexOf("uploaded to") < 0)
            verify(child("cloudSyncSection").visible)
            const sync = child("cloudSyncSwitch")
            const images = child("syncImagesSwitch")
            verify(!images.enabled)

            mouseClick(sync)
            tryCompare(settingsModel, "cloudSyncEnabled", true)
            verify(images.enabled)
            verify(settingsModel.bannerText.indexOf("images are not uploaded") >= 0)
            mouseClick(images)
            tryCompare(settingsModel, "syncImagesToCloud", true)
            compare(stored().syncImagesToCloud, true)
            verify(settingsModel.bannerText.indexOf("uploaded to your cloud storage") >= 0)
            verify(settingsModel.bannerTitle.indexOf("stays on your device") < 0)
            verify(settingsModel.bannerText.indexOf("never on our servers") < 0)
            const flick = child("settingsScroll")
            flick.contentY = flick.contentHeight - flick.height
            wait(500)
            grabImage(stage).save(renderDir + "/settings_signed_in.png")

            testLibrary.signOut()
            tryCompare(settingsModel, "signedIn", false)
            verify(settingsModel.bannerText.indexOf("Screenshots are read and indexed on this device.") >= 0)
        }

        function test_failedSaveIsShown() {
            testLibrary.open()
            show()
            testLibrary.breakSettingsStore()
            mouseClick(child("pauseIndexingSwitch"))
            tryCompare(snackBar, "visible", true)
            verify(snackBar.text.indexOf("Settings could not be saved: ") === 0, snackBar.text)
            // The change itself stands for this run.
            verify(settingsModel.indexingPaused)
            snackBar.dismiss()
        }

        // Tab from the start of the page until `name` has the keys; returns the names passed.
        function tabTo(name) {
            const passed = []
            for (let i = 0; i < 30; ++i) {
                keyClick(Qt.Key_Tab)
                const focused = stage.Window.activeFocusItem
                verify(focused !== null, "Tab left the window without focus")
                passed.push(focused.Accessible.name)
                if (focused.Accessible.name === name)
                    return passed
            }
            fail("Tab never reached " + name + " (passed " + passed.join(" | ") + ")")
        }

        function test_everythingByKeyboard() {
            testLibrary.open(true)
            testLibrary.signIn("ada@example.com")
            const watched = testLibrary.makeFolder("watched")
            show()
            tryCompare(settingsModel, "signedIn", true)
            tryCompare(settingsModel.folders, "count", 1)

            // Remove a folder: Tab to its "Remove" button, Space.
            page.forceActiveFocus()
            tabTo("Remove " + watched)
            keyClick(Qt.Key_Space)
            tryCompare(settingsModel.folders, "count", 0)
            compare(stored().watchedFolders, [])

            // "Add folder" opens the folder picker on Enter.
            page.forceActiveFocus()
            tabTo("Add folder")
            const picker = child("folderDialog")
            keyClick(Qt.Key_Return)
            tryCompare(picker, "visible", true)
            picker.reject()
            tryCompare(picker, "visible", false)

            // Pause and resume with Space.
            page.forceActiveFocus()
            tabTo("Pause indexing")
            keyClick(Qt.Key_Space)
            tryCompare(settingsModel, "indexingPaused", true)
            keyClick(Qt.Key_Space)
            tryCompare(settingsModel, "indexingPaused", false)

            // Sync on, images on and off, sync off; image upload is skipped while sync is off.
            page.forceActiveFocus()
            verify(tabTo("Sync screenshot details to your account").indexOf("Upload the images too") < 0)
            keyClick(Qt.Key_Space)
            tryCompare(settingsModel, "cloudSyncEnabled", true)
            keyClick(Qt.Key_Tab)
            compare(stage.Window.activeFocusItem.Accessible.name, "Upload the images too")
            keyClick(Qt.Key_Return)
            tryCompare(settingsModel, "syncImagesToCloud", true)
            keyClick(Qt.Key_Space)
            tryCompare(settingsModel, "syncImagesToCloud", false)
            keyClick(Qt.Key_Backtab)
            keyClick(Qt.Key_Space)
            tryCompare(settingsModel, "cloudSyncEnabled", false)
            compare(stored().cloudSyncEnabled, false)
            compare(stored().syncImagesToCloud, false)
        }

        function test_renderLocalMode() {
            testLibrary.open()
            settingsModel.addFolderPath(testLibrary.makeFolder("Pictures/Screenshots"))
            const gone = testLibrary.makeFolder("Videos/Captures")
            settingsModel.addFolderPath(gone)
            testLibrary.removeFolder(gone)
            settingsModel.commitExcludeText("banking, private")
            appRouter.go("/settings")
            const shell = createTemporaryObject(shellComponent, stage)
            waitForRendering(shell)
            wait(800)
            grabImage(shell).save(renderDir + "/settings.png")
            const scroll = findChild(shell, "settingsScroll")
            scroll.contentY = scroll.contentHeight - scroll.height
            wait(200)
            grabImage(shell).save(renderDir + "/settings_lower.png")
            compare(findChild(shell, "pageTitle").text, "Settings")
        }
    }
}
