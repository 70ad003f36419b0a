import QtQuick
import QtQuick.Controls

// A navigator showing one page at a time. With `betweenFrames` the next page is built a little
// at a time between frames while the current one stays, so that a large page never freezes the
// window; a page asked for and then superseded before it was complete never shows.
StackView {
    id: stack

    property bool betweenFrames: false
    // The page being built, if any.
    property var building: null
    readonly property bool loading: building !== null || loadingComponent !== null
    property int requests: 0
    // Pages this stack does not own once shown, destroyed when their exit has played.
    property var retired: []

    // Shows a new page made from `source` (a Component or the address of a QML file). Between
    // frames the file and the types it uses are also loaded off the interface thread: loaded on
    // it, a page's first use waits for them (over 100 ms with a large library page).
    function showPage(source, properties, operation) {
        const request = ++requests
        if (typeof source.incubateObject === "function") {
            build(source, properties, operation, request)
            return
        }
        const component = Qt.createComponent(source, betweenFrames ? Component.Asynchronous : Component.PreferSynchronous)
        if (component.status !== Component.Loading) {
            build(component, properties, operation, request)
            return
        }
        loadingComponent = component
        const loaded = function () {
            if (component.status === Component.Loading)
                return
            component.statusChanged.disconnect(loaded)
            fileLoads = fileLoads.filter(load => load.handler !== loaded)
            if (loadingComponent === component)
                loadingComponent = null
            if (request === requests)
                build(component, properties, operation, request)
        }
        fileLoads = fileLoads.concat([{ component: component, handler: loaded }])
        component.statusChanged.connect(loaded)
    }

    // A page's file being loaded, if any (it counts as building).
    property var loadingComponent: null
    // Every file load still waited for, with its handler: the engine finishes pending loads
    // when it shuts down, and a handler of a stack already gone must not run then.
    property var fileLoads: []

    Component.onDestruction: {
        for (const load of fileLoads)
            load.component.statusChanged.disconnect(load.handler)
        fileLoads = []
        if (building)
            building.onStatusChanged = null
    }

    function build(component, properties, operation, request) {
        if (component.status !== Component.Ready) {
            console.warn(component.errorString())
            return
        }
        const initial = Object.assign({ visible: false }, properties)
        const incubator = component.incubateObject(stack, initial, betweenFrames ? Qt.Asynchronous : Qt.Synchronous)
        const place = () => {
            if (building === incubator)
                building = null
            if (incubator.status !== Component.Ready)
                return
            if (request !== requests) {
                incubator.object.destroy()
                return
            }
            if (currentItem)
                retired.push(currentItem)
            if (depth === 0)
                push(incubator.object, {}, operation)
            else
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
}
