import QtQuick
import Qt5Compat.GraphicalEffects
import Lorimek

// The cover of a collection card: the image cropped to fill (decoded 512 wide), its top corners
// rounded; without an image, or when it cannot be loaded, a diagonal wash of the collection's
// colour with a stacked-folders icon.
Item {
    id: root

    property url source
    property color tint: Theme.primaryBlue
    property real radius: 13
    readonly property bool showsImage: image.status === Image.Ready
    // Effects need a graphics API; the software renderer shows square corners instead.
    readonly property bool canRound: GraphicsInfo.api !== GraphicsInfo.Software

    RoundedGradient {
        objectName: "coverFallback"
        anchors.fill: parent
        visible: !root.showsImage
        from: Theme.alpha(root.tint, 0.22)
        to: Theme.alpha(root.tint, 0.06)
        radius: root.radius
        topOnly: true

        AppIcon {
            anchors.centerIn: parent
            width: 34
            height: 34
            name: "folder_copy"
            color: Theme.alpha(root.tint, 0.70)
        }
    }

    Item {
        id: imageBox
        anchors.fill: parent
        visible: root.showsImage
        clip: !root.canRound
        layer.enabled: root.canRound && root.showsImage
        layer.effect: OpacityMask { maskSource: mask }

        Image {
            id: image
            objectName: "coverImage"
            anchors.fill: parent
            source: root.source
            sourceSize.width: 512
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: true
            smooth: true
        }
    }

    Item {
        id: mask
        anchors.fill: parent
        visible: false
        layer.enabled: root.canRound
        Rectangle {
            width: parent.width
            height: parent.height + root.radius
            radius: root.radius
            color: "black"
        }
    }
}
