import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/features/shell"

// The top-level navigator: the sign-in page, or the shell with the current page inside it.
// Pages fade in over 180 ms (300 ms on the way back) along an ease-out cubic curve.
StackView {
    id: stack

    readonly property bool inShell: appRouter.inShell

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
        if (depth === 0)
            push(pageFor(inShell), {}, StackView.Immediate)
        else
            replace(null, pageFor(inShell))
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
