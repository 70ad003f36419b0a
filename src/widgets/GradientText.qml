import QtQuick
import Lorimek

// Text painted with the brand gradient across its own box.
GradientTextPainter {
    property alias style: painter.font
    id: painter
}
