import QtQuick
import QtQuick.Controls
import Lorimek
import "qrc:/widgets"

// The shell's own navigator: the page of the current location, faded in when it changes. In the
// real window pages are built between frames (shellModel.pagesBetweenFrames).
PageStack {
    id: pages

    objectName: "shellPages"
    property string shownLocation
    betweenFrames: shellModel.pagesBetweenFrames
    clip: true

    function show(operation) {
        if (!appRouter.inShell || appRouter.location === shownLocation)
            return
        shownLocation = appRouter.location
        showPage(appRouter.pageSource, { collectionId: appRouter.collectionId }, operation)
    }

    Component.onCompleted: show(StackView.Immediate)
    onCurrentItemChanged: if (currentItem) shellModel.pageShown()

    Connections {
        target: appRouter
        function onLocationChanged() { pages.show(StackView.ReplaceTransition) }
    }

    replaceEnter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: appRouter.forwardDuration; easing.type: Easing.OutCubic }
    }
    replaceExit: Transition {
        PauseAnimation { duration: appRouter.forwardDuration }
    }
    popEnter: Transition {
        PauseAnimation { duration: appRouter.reverseDuration }
    }
    popExit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: appRouter.reverseDuration; easing.type: Easing.InCubic }
    }
}
