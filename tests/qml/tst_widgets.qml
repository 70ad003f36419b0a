import QtQuick
import QtTest
import Lorimek
import "qrc:/widgets"

Item {
    id: stage
    width: 800
    height: 600

    TestCase {
        id: testCase
        name: "Widgets"
        when: windowShown

        Component {
            id: fadeComponent
            FadeIn {
                width: 100
                height: 50
                Rectangle { width: 100; height: 50; color: "red" }
            }
        }
        Component {
            id: emptyComponent
            EmptyState { anchors.centerIn: parent }
        }
        Component {
            id: shimmerComponent
            ShimmerBox { width: 200; height: 120; sweeps: true }
        }
        Component {
            id: gradientComponent
            GradientText { text: "Nothing here yet"; style: Theme.largeTitle }
        }
        Component {
            id: liftComponent
            HoverLift {
                x: 300
                y: 300
                width: 160
                height: 100
                Rectangle { width: 160; height: 100; radius: 16; color: "white" }
            }
        }
        Component {
            id: textComponent
            AppText { text: "Body" }
        }

        function test_fadeInRunsAfterItsDelay() {
            const fade = createTemporaryObject(fadeComponent, stage, { delay: 150 })
            compare(fade.progress, 0)
            wait(50)
            compare(fade.progress, 0)
            verify(!fade.started)
            tryCompare(fade, "progress", 1, 2000)
        }

        function test_fadeInRemovedBeforeDelayNeverStarts() {
            const fade = createTemporaryObject(fadeComponent, stage, { delay: 100 })
            const spy = createTemporaryObject(signalSpyComponent, stage,
                                              { target: fade, signalName: "progressChanged" })
            fade.destroy()
            wait(300)
            compare(spy.count, 0)
        }

        Component {
            id: signalSpyComponent
            SignalSpy { }
        }

        function test_emptyStateWithoutActionHasNoButton() {
            const plain = createTemporaryObject(emptyComponent, stage,
                                                { title: "No screenshots", message: "Nothing yet." })
            const withAction = createTemporaryObject(emptyComponent, stage,
                                                     { title: "No screenshots", message: "Nothing yet.",
                                                       actionText: "Add folder" })
            waitForRendering(withAction)
            verify(withAction.implicitHeight > plain.implicitHeight + 40)
            verify(plain.width <= 420)
            let pressed = 0
            withAction.actionTriggered.connect(() => pressed++)
            tryCompare(withAction, "progress", 1)
            verify(findChild(plain, "emptyStateAction") === null || !findChild(plain, "emptyStateAction").visible)
            mouseClick(findChild(withAction, "emptyStateAction"))
            compare(pressed, 1)
        }

        function test_shimmerKeepsRunning() {
            const box = createTemporaryObject(shimmerComponent, stage)
            const first = box.progress
            tryVerify(() => box.progress !== first)
            const second = box.progress
            tryVerify(() => box.progress !== second)
            wait(1900) // past one full sweep
            const later = box.progress
            tryVerify(() => box.progress !== later)
        }

        function test_gradientTextSizesToItsText() {
            const text = createTemporaryObject(gradientComponent, stage)
            verify(text.implicitWidth > 80)
            verify(text.implicitHeight >= 18)
            const wider = createTemporaryObject(gradientComponent, stage, { text: "Nothing here yet at all" })
            verify(wider.implicitWidth > text.implicitWidth)
        }

        function test_textRoles_data() {
            return [
                { tag: "largeHeadline", size: 32, weight: Font.DemiBold },
                { tag: "mediumHeadline", size: 24, weight: Font.DemiBold },
                { tag: "largeTitle", size: 18, weight: Font.DemiBold },
                { tag: "mediumTitle", size: 15, weight: Font.DemiBold },
                { tag: "mediumBody", size: 16, weight: Font.Normal },
                { tag: "smallBody", size: 14, weight: Font.Normal },
                { tag: "largeLabel", size: 14, weight: Font.DemiBold },
                { tag: "smallLabel", size: 12, weight: Font.Medium }
            ]
        }

        function test_textRoles(data) {
            const text = createTemporaryObject(textComponent, stage, { role: data.tag })
            compare(text.font.pixelSize, data.size)
            compare(text.font.weight, data.weight)
        }

        function test_hoverLiftRisesUnderThePointer() {
            const lift = createTemporaryObject(liftComponent, stage)
            waitForRendering(lift)
            compare(lift.lift, 0)
            mouseMove(lift, 80, 50)
            verify(lift.hovered)
            tryCompare(lift, "lift", 1)
            mouseMove(stage, 10, 10)
            tryCompare(lift, "lift", 0)
        }

        function test_themeColours() {
            compare(Theme.primaryBlue, "#3b82f6")
            compare(Theme.pageBackground, "#f0f4f8")
            compare(Theme.dangerRed, "#ef4444")
            compare(Theme.tooltipDelay, 450)
        }
    }
}
