import QtQuick
import QtQuick.Controls
import Lorimek

// The shell's own navigator: the page of the current location, faded in when it changes.
// With shellModel.pagesBetweenFrames a page is built a little at a time between frames while the
// old one stays, so that showing a large page never freezes the window.
StackView {
    id: pages

    objectName: "shellPages"
    property string shownLocation
    // The page being built for shownLocation, if any.
    property var building: null
    readonly property bool loading: building !== null
    // Pages replaced from outside the stack's ownership, destroyed once their exit has played.
    property var retired: []

    function show(operation) {
        if (!appRouter.inShell || appRouter.location === shownLocation)
            return
        shownLocation = appRouter.location
        const location = shownLocation
        const component = Qt.createComponent(appRouter.pageSource)
        if (component.status !== Component.Ready) {
            console.warn(component.errorString())
            return
        }
        const incubator = component.incubateObject(pages, { visible: false, collectionId: appRouter.collectionId },
                                                   shellModel.pagesBetweenFrames ? Qt.Asynchronous : Qt.Synchronous)
        const place = () => {
            if (building === incubator)
                building = null
            if (incubator.status !== Component.Ready)
                return
            // A page for a location left meanwhile is dropped.
            if (location !== shownLocation) {
                incubator.object.destroy()
                return
            }
            if (currentItem)
                retired.push(currentItem)
            replace(null, incubator.object, {}, operation)
            releaseRetired()
        }
        if (incubator.status === Component.Loading) {
            building = incubator
            incubator.onStatusChanged = place
        } else {
            place()
        }
    }

    function releaseRetired() {
        if (busy)
            return
        const keep = []
        for (const page of retired) {
            if (page === currentItem)
                keep.push(page)
            else
                page.destroy()
        }
        retired = keep
    }

    onBusyChanged: releaseRetired()
    Component.onCompleted: show(StackView.Immediate)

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
