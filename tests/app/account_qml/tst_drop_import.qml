import QtQuick
import QtTest
import Lorimek
import "qrc:/widgets"
import "qrc:/features/shell"

// Dropping files and folders on the window through the desktop's drag and drop events, over a
// real library whose pipeline indexes what it is given (recognition off).
AmbientBackground {
    id: stage
    width: 1280
    height: 800

    Component {
        id: targetComponent
        DropImportTarget {
            width: stage.width
            height: stage.height
            Loader {
                anchors.fill: parent
                source: "qrc:/features/profile/ProfilePage.qml"
            }
        }
    }

    TestCase {
        name: "DropImport"
        when: windowShown

        function openTarget() {
            verify(harness.start("local"))
            const target = createTemporaryObject(targetComponent, stage)
            verify(target)
            waitForRendering(target)
            return target
        }
        function dropAndWait(target, paths) {
            const before = harness.dropCount
            verify(harness.drop(target, paths), "the drop was refused")
            tryVerify(() => harness.dropCount === before + 1, 5000)
            tryVerify(() => harness.pipelineIdle, 10000)
        }
        function overlayShown(target) {
            return findChild(target, "dropOverlay").visible
        }

        function test_files_data() {
            return [
                { tag: "one image", files: ["one/shot.png"], message: "Indexing 1 screenshot…", stored: 1 },
                { tag: "capital extension", files: ["caps/SHOT.PNG", "caps/Photo.JpEg"], message: "Indexing 2 screenshots…", stored: 2 },
                { tag: "two images and a text file", files: ["mix/a.png", "mix/notes.txt", "mix/b.webp"], message: "Indexing 2 screenshots…", stored: 2 },
                { tag: "documents only", files: ["docs/report.pdf", "docs/notes.txt"], message: "Only image files can be indexed (.png, .jpg, …).", stored: 0 },
                { tag: "other image types", files: ["other/scan.tiff", "other/photo.heic"], message: "Only image files can be indexed (.png, .jpg, …).", stored: 0 }
            ]
        }
        function test_files(data) {
            const target = openTarget()
            const paths = data.files.map(file => {
                const extension = file.substring(file.lastIndexOf(".") + 1).toLowerCase()
                return ["png", "jpg", "jpeg", "webp"].indexOf(extension) >= 0
                        ? harness.makeImage(file) : harness.makeFile(file, "not an image")
            })
            dropAndWait(target, paths)
            compare(harness.dropMessage, data.message)
            compare(harness.storedPaths().length, data.stored)
            verify(!overlayShown(target))
        }

        function test_fileThatVanished() {
            const target = openTarget()
            const kept = harness.makeImage("gone/kept.png")
            dropAndWait(target, [kept, harness.path("gone/never-there.png")])
            compare(harness.dropMessage, "Indexing 1 screenshot…")
            compare(harness.storedPaths(), [kept])
        }

        function test_imageAlreadyInTheLibraryGoesToThePipelineAgain() {
            const target = openTarget()
            const image = harness.makeImage("again/shot.png")
            dropAndWait(target, [image])
            compare(harness.processedCount(), 1)
            // A single file is handed over as dropped; the pipeline finds it unchanged.
            dropAndWait(target, [image])
            compare(harness.dropMessage, "Indexing 1 screenshot…")
            compare(harness.processedCount(), 2)
            compare(harness.storedPaths(), [image])
        }

        function test_folderWithNestedImagesAndAnExcludedPart() {
            const target = openTarget()
            harness.setExcludePatterns(["Private"])
            const wanted = [
                harness.makeImage("Drops/top.png"),
                harness.makeImage("Drops/2024/march/deep.JPG"),
                harness.makeImage("Drops/2024/april.jpeg")
            ].sort()
            harness.makeImage("Drops/private/secret.png")
            harness.makeImage("Drops/2024/private-notes/also-secret.png")
            harness.makeFile("Drops/readme.txt", "hello")
            dropAndWait(target, [harness.path("Drops")])
            compare(harness.dropMessage, "Indexing 3 screenshots…")
            compare(harness.storedPaths(), wanted)
            compare(harness.processedCount(), 3)

            // The same folder again: everything is indexed at the same size, nothing twice.
            dropAndWait(target, [harness.path("Drops")])
            compare(harness.dropMessage, "Nothing new to index: all 3 screenshots are already in your library.")
            compare(harness.processedCount(), 3)
            compare(harness.storedPaths(), wanted)

            // A new image joins: only it is queued.
            const added = harness.makeImage("Drops/2024/new.png")
            dropAndWait(target, [harness.path("Drops")])
            compare(harness.dropMessage, "Indexing 1 screenshot…")
            compare(harness.processedCount(), 4)
            verify(harness.storedPaths().indexOf(added) >= 0)
        }

        function test_folderAndFilesTogether() {
            const target = openTarget()
            const loose = harness.makeImage("loose.png")
            harness.makeImage("Folder/a.png")
            harness.makeImage("Folder/b.png")
            dropAndWait(target, [loose, harness.path("Folder"), harness.makeFile("x.doc", "doc")])
            compare(harness.dropMessage, "Indexing 3 screenshots…")
            compare(harness.storedPaths().length, 3)
        }

        function test_folderWithoutImages() {
            const target = openTarget()
            harness.makeFile("Empty/notes.txt", "nothing to see")
            dropAndWait(target, [harness.path("Empty")])
            compare(harness.dropMessage, "No images found in the dropped folder.")
            compare(harness.storedPaths().length, 0)
        }

        function test_dragOverAndAwayChangesNothing() {
            const target = openTarget()
            const image = harness.makeImage("hover/shot.png")
            verify(!overlayShown(target))
            verify(harness.dragEnter(target, [image]))
            compare(target.dragging, true)
            tryVerify(() => overlayShown(target))
            harness.dragLeave(target)
            compare(target.dragging, false)
            tryVerify(() => !overlayShown(target))
            wait(100)
            compare(harness.dropCount, 0)
            compare(harness.storedPaths().length, 0)
        }

        function test_targetGoneBeforeTheMessage() {
            const target = openTarget()
            for (let i = 0; i < 40; ++i)
                harness.makeImage("Many/shot-" + i + ".png")
            verify(harness.dropAndDelete(target, [harness.path("Many")]))
            // The images are still indexed; only the message has nobody left to show it.
            tryVerify(() => harness.storedPaths().length === 40, 10000)
            tryVerify(() => harness.pipelineIdle, 10000)
            compare(harness.dropCount, 0)
        }

        function test_renderOverlay() {
            const target = openTarget()
            const image = harness.makeImage("render/shot.png")
            verify(harness.dragEnter(target, [image]))
            tryVerify(() => findChild(target, "dropOverlay").opacity === 1)
            wait(400)
            const picture = grabImage(stage)
            picture.save(renderDir + "/drop_overlay.png")
            // The card's centre is white, its border primary blue, the veil pale.
            const centre = picture.pixel(640, 470)
            verify(centre.r > 0.97 && centre.g > 0.97 && centre.b > 0.97, "card " + centre)
            const title = findChild(target, "dropTitle")
            compare(title.text, "Drop to index")
            harness.dragLeave(target)
        }
    }
}
