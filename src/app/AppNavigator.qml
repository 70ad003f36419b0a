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

    Component.onCompleted: push(pageFor(inShell), {}, StackView.Immediate)
    onInShellChanged: replace(null, pageFor(inShell))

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
