import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/features/shell"
import "qrc:/widgets"

// The top-level navigator: the sign-in page, or the shell with the current page inside it.
// Pages fade in over 180 ms (300 ms on the way back) along an ease-out cubic curve. In the real
// window each side is built between frames (shellModel.pagesBetweenFrames).
PageStack {
    id: stack

    readonly property bool inShell: appRouter.inShell
    betweenFrames: shellModel.pagesBetweenFrames

    function pageFor(shell) {
        return shell ? shellComponent : appRouter.pageSource
    }

    // The first change of inShell can arrive before the stack is complete: each side is shown
    // once, or a second shell would live on hidden below the first and do all its work twice.
    property var shownSide: undefined
    function showSide() {
        if (shownSide === inShell)
            return
        shownSide = inShell
        showPage(pageFor(inShell), {}, depth === 0 ? StackView.Immediate : StackView.ReplaceTransition)
    }

    Component.onCompleted: showSide()
    onInShellChanged: showSide()

    Component {
        id: shellComponent
        AppShell { }
    }

    replaceEnter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: appRouter.forwardDuration; easing.type: Easing.OutCubic }
    }
    replaceExit: Transition {
        PauseAnimation { duration: appRouter.forwardDuration }
    }
    pushEnter: replaceEnter
    pushExit: replaceExit
    popEnter: Transition {
        PauseAnimation { duration: appRouter.reverseDuration }
    }
    popExit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: appRouter.reverseDuration; easing.type: Easing.InCubic }
    }
}
