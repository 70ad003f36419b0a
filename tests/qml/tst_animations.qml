import QtQuick
import QtTest
import Lorimek
import "qrc:/widgets"
import "qrc:/features/shell"

// Every endless animation runs only while it means something and never on a hidden or minimised
// window: an idle window does no work.
Item {
    id: stage
    width: 900
    height: 300

    Component {
        id: ringComponent
        AnimatedSearchRing { x: 100; y: 100; width: 620; height: 50 }
    }
    Component {
        id: syncComponent
        SpinningSync { x: 10; y: 10 }
    }
    Component {
        id: shimmerComponent
        // The sweeping form, as drawn by a graphics device.
        ShimmerBox { x: 10; y: 200; width: 200; height: 80; radius: 8; sweeps: true }
    }
    Component {
        id: softwareShimmerComponent
        ShimmerBox { x: 10; y: 300; width: 200; height: 80; radius: 8 }
    }

    TestCase {
        name: "Animations"
        when: windowShown

        function window() { return stage.Window.window }

        function restoreWindow() {
            window().showNormal()
            window().requestActivate()
            tryVerify(() => window().visible && window().visibility !== Window.Minimized)
            tryVerify(() => window().active)
        }

        function cleanup() { restoreWindow() }

        // Each way of putting the window away stops `property` of `item`; coming back starts it.
        function checkStopsWhenPutAway(item, property) {
            tryVerify(() => item[property], 1000, property + " runs on a shown window")
            window().showMinimized()
            tryVerify(() => !item[property], 1000, property + " stops when minimised")
            restoreWindow()
            tryVerify(() => item[property], 1000, property + " runs again once restored")
            window().hide()
            tryVerify(() => !item[property], 1000, property + " stops when hidden")
            restoreWindow()
            tryVerify(() => item[property], 1000, property + " runs again once shown")
        }

        function test_ringRestsOnAnIdleWindow() {
            const ring = createTemporaryObject(ringComponent, stage)
            verify(!ring.animating)
            verify(!ring.turning)
            verify(!ring.pulsing)
            wait(100)
            verify(!ring.turning)
        }

        function test_ringTurnsWhileASearchRuns() {
            const ring = createTemporaryObject(ringComponent, stage)
            ring.busy = true
            verify(ring.animating)
            verify(ring.turning)
            verify(!ring.pulsing) // the pulse is the focused look's
            checkStopsWhenPutAway(ring, "turning")
            ring.busy = false
            verify(!ring.animating)
            verify(!ring.turning)
        }

        function test_ringTurnsForAWhileAfterFocusAndEdits() {
            const ring = createTemporaryObject(ringComponent, stage, { attentionSpan: 300 })
            ring.active = true
            verify(ring.turning)
            verify(ring.pulsing)
            // Focused but untouched, it comes to rest: nothing runs forever on an idle window.
            tryVerify(() => !ring.turning, 2000)
            verify(!ring.pulsing)
            tryCompare(ring, "pulse", 0, 2000)
            // An edit renews the attention.
            ring.renew()
            verify(ring.turning)
            tryVerify(() => !ring.turning, 2000)
            // Losing the focus stops it at once.
            ring.renew()
            verify(ring.turning)
            ring.active = false
            verify(!ring.turning)
            verify(!ring.pulsing)
        }

        // Where the sweep cannot be drawn (these tests render in software) the field keeps a
        // visible edge: the rim's pixels differ from the background beside them.
        function test_ringHasAnEdgeWithoutTheSweep() {
            const ring = createTemporaryObject(ringComponent, stage)
            waitForRendering(ring)
            const image = grabImage(stage)
            const rim = image.pixel(ring.x + ring.width / 2, ring.y - 1)
            const outside = image.pixel(ring.x + ring.width / 2, ring.y - 20)
            verify(!Qt.colorEqual(rim, outside), "rim " + rim + " against " + outside)
            verify(rim.b > rim.r, "the rim is blue: " + rim)
        }

        function test_focusedRingStopsWhenPutAway() {
            const ring = createTemporaryObject(ringComponent, stage, { attentionSpan: 60000 })
            ring.active = true
            checkStopsWhenPutAway(ring, "turning")
            verify(ring.pulsing)
        }

        function test_spinningSyncStopsWhenNotShown() {
            const sync = createTemporaryObject(syncComponent, stage)
            checkStopsWhenPutAway(sync, "spinning")
            sync.visible = false
            verify(!sync.spinning)
            sync.visible = true
            verify(sync.spinning)
        }

        function test_shimmerStopsWhenNotShown() {
            const box = createTemporaryObject(shimmerComponent, stage)
            checkStopsWhenPutAway(box, "animating")
            box.visible = false
            verify(!box.animating)
            const frozen = box.progress
            wait(100)
            compare(box.progress, frozen)
        }

        // These tests draw with the software renderer, which cannot draw the band: there the
        // placeholder stands still instead of repainting itself on every frame.
        function test_ringBuildsNoSweepUnderTheSoftwareRenderer() {
            compare(GraphicsInfo.api, GraphicsInfo.Software)
            const ring = createTemporaryObject(ringComponent, stage)
            verify(!ring.sweepShown)
            // Neither the sweep's painters nor its mask exist; the outline stands in.
            compare(findChild(ring, "searchRingSweep"), null)
            compare(findChild(ring, "searchRing"), null)
            verify(findChild(ring, "searchRingOutline").visible)
        }

        function test_shimmerStandsStillUnderTheSoftwareRenderer() {
            compare(GraphicsInfo.api, GraphicsInfo.Software)
            const box = createTemporaryObject(softwareShimmerComponent, stage)
            verify(!box.sweeps)
            waitForRendering(box)
            verify(!box.animating)
            const still = box.progress
            wait(200)
            compare(box.progress, still)
        }
    }
}
