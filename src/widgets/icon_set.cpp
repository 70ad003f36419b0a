/*
 * Holds the app's icon drawings as SVG fragments on a 24-unit grid, keyed by name, and wraps a
 * fragment into a full SVG document for a requested colour. table() builds the name-to-markup map
 * once, on first use, and gearPath() computes the settings outline numerically. svg() looks up a
 * name, puts the colour or a gradient reference in place of every ='C' value, and sets the stroke
 * on a root group that holds each fragment. contains() and names() only read the table.
 */
#include "widgets/icon_set.h"

#include <QHash>
#include <QtMath>

namespace {

// Markup inside the <svg> element. "C" stands for the drawing colour. Stroked shapes inherit the
// root's stroke; filled shapes say fill="C".
QString gearPath()
{
    // Eight teeth around a ring, drawn as one closed outline.
    const int teeth = 8;
    // Outer tips at radius 10 and roots at 7.6, centred on the middle of the 24-unit grid.
    const qreal outer = 10.0, inner = 7.6, cx = 12, cy = 12;
    QString d;
    // Sixteen steps alternate tip and root, so the outline zig-zags between the two radii.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal r = (i % 2 == 0) ? outer : inner;
        // Each step is a flat segment spanning 55% of its 22.5° sector, about ±6.2° around the
        // step's centre angle.
        const qreal half = M_PI / (teeth * 2) * 0.55;
        const qreal mid = (2 * M_PI * i) / (teeth * 2);
        // Two points per step give 32 corners. Example: step 0 starts at angle −0.108 rad, which
        // prints as "M21.94 10.92".
        for (qreal a : {mid - half, mid + half}) {
            // Only the first point opens with M and every later one is a line-to. Coordinates are
            // printed with two decimals.
            d += QStringLiteral("%1%2 %3 ")
                     .arg(d.isEmpty() ? QStringLiteral("M") : QStringLiteral("L"))
                     .arg(cx + r * qCos(a), 0, 'f', 2)
                     .arg(cy + r * qSin(a), 0, 'f', 2);
        }
    }
    // Z closes the path back to the first tip corner.
    return d + QStringLiteral("Z");
}

const QHash<QString, QString>& table()
{
    // A function-local static, so the map is built on the first call and reused afterwards; C++
    // makes that first initialisation thread-safe.
    static const QHash<QString, QString> icons = [] {
        // Computed once and shared by the outlined and filled settings icons.
        const QString gear = gearPath();
        QHash<QString, QString> t;
        t[QStringLiteral("dashboard")] =
            QStringLiteral("<rect x='3.5' y='3.5' width='7' height='8.5' rx='1.6'/>"
                           "<rect x='13.5' y='3.5' width='7' height='5' rx='1.6'/>"
                           "<rect x='13.5' y='11.5' width='7' height='9' rx='1.6'/>"
                           "<rect x='3.5' y='15' width='7' height='5.5' rx='1.6'/>");
        // Filled variants put fill='C' and stroke='none' on a group, so the shapes take the
        // drawing colour with no outline.
        t[QStringLiteral("dashboard_filled")] =
            QStringLiteral("<g fill='C' stroke='none'>"
                           "<rect x='2.6' y='2.6' width='8.8' height='10.3' rx='2'/>"
                           "<rect x='12.6' y='2.6' width='8.8' height='6.8' rx='2'/>"
                           "<rect x='12.6' y='10.6' width='8.8' height='10.8' rx='2'/>"
                           "<rect x='2.6' y='14.1' width='8.8' height='7.3' rx='2'/></g>");
        // One folder outline serves folder, folder_special, folder_special_filled and folder_off.
        const QString folder = QStringLiteral(
            "M3 7.2A1.7 1.7 0 0 1 4.7 5.5H9.2L11.2 7.5H19.3A1.7 1.7 0 0 1 21 9.2V18.3A1.7 1.7 0 0 "
            "1 19.3 20H4.7A1.7 1.7 0 0 1 3 18.3Z");
        const QString star = QStringLiteral(
            "M12 10.2L13.1 12.4L15.5 12.7L13.75 14.35L14.2 16.75L12 15.6L9.8 16.75L10.25 "
            "14.35L8.5 12.7L10.9 12.4Z");
        // The star is drawn inside the folder with a thinner stroke than the root's 1.8.
        t[QStringLiteral("folder_special")] =
            QStringLiteral("<path d='%1'/><path d='%2' stroke-width='1.4'/>").arg(folder, star);
        // '#FFFFFF' is a literal, not 'C', so the star stays white on the filled folder whatever
        // colour is asked for.
        t[QStringLiteral("folder_special_filled")] =
            QStringLiteral("<path d='%1' fill='C'/><path d='%2' fill='#FFFFFF' stroke='none'/>")
                .arg(folder, star);
        t[QStringLiteral("folder")] = QStringLiteral("<path d='%1'/>").arg(folder);
        const QString heart = QStringLiteral(
            "M12 20.2C12 20.2 3.6 15.4 3.1 9.6C2.8 6.7 4.9 4.4 7.6 4.4C9.5 4.4 11 5.5 12 7.1C13 "
            "5.5 14.5 4.4 16.4 4.4C19.1 4.4 21.2 6.7 20.9 9.6C20.4 15.4 12 20.2 12 20.2Z");
        t[QStringLiteral("heart")] = QStringLiteral("<path d='%1'/>").arg(heart);
        t[QStringLiteral("heart_filled")] = QStringLiteral("<path d='%1' fill='C'/>").arg(heart);
        t[QStringLiteral("history")] =
            QStringLiteral("<path d='M4.2 13A8 8 0 1 0 6.3 6.4'/><path d='M3.8 3.8V7.6H7.6'/>"
                           "<path d='M12 8V12.3L14.8 14'/>");
        // Gear outline with a centre hole. The round join softens the corners of the computed
        // teeth.
        t[QStringLiteral("settings")] =
            QStringLiteral("<path d='%1' stroke-linejoin='round'/><circle cx='12' cy='12' r='3'/>")
                .arg(gear);
        // The white circle over the filled gear stands in for the hole.
        t[QStringLiteral("settings_filled")] =
            QStringLiteral("<path d='%1' fill='C' stroke-linejoin='round'/>"
                           "<circle cx='12' cy='12' r='3' fill='#FFFFFF' stroke='none'/>")
                .arg(gear);
        t[QStringLiteral("menu")] = QStringLiteral("<path d='M4 7H20M4 12H20M4 17H20'/>");
        t[QStringLiteral("menu_open")] =
            QStringLiteral("<path d='M3.5 7H15M3.5 12H12M3.5 17H15'/><path d='M20.5 9L17.5 "
                           "12L20.5 15'/>");
        t[QStringLiteral("person")] =
            QStringLiteral("<circle cx='12' cy='8.2' r='3.7'/><path d='M4.8 20C5.6 16.3 8.4 "
                           "14.2 12 14.2C15.6 14.2 18.4 16.3 19.2 20'/>");
        t[QStringLiteral("chevron_right")] = QStringLiteral("<path d='M9.5 6L15.5 12L9.5 18'/>");
        t[QStringLiteral("chevron_left")] = QStringLiteral("<path d='M14.5 6L8.5 12L14.5 18'/>");
        t[QStringLiteral("login")] =
            QStringLiteral("<path d='M14 4H18A2 2 0 0 1 20 6V18A2 2 0 0 1 18 20H14'/>"
                           "<path d='M10 8L14 12L10 16'/><path d='M14 12H4'/>");
        t[QStringLiteral("logout")] =
            QStringLiteral("<path d='M10 4H6A2 2 0 0 0 4 6V18A2 2 0 0 0 6 20H10'/>"
                           "<path d='M16 8L20 12L16 16'/><path d='M20 12H9'/>");
        // Two open arcs and two corner marks; fill stays none from the root group.
        t[QStringLiteral("sync")] =
            QStringLiteral("<path d='M4.6 11A7.5 7.5 0 0 1 17.7 6.8'/><path d='M19.4 13A7.5 7.5 "
                           "0 0 1 6.3 17.2'/><path d='M18.2 3.2V7.3H14.1'/><path d='M5.8 "
                           "20.8V16.7H9.9'/>");
        // The disc takes the drawing colour and the check is a fixed white stroke.
        t[QStringLiteral("check_circle")] =
            QStringLiteral("<circle cx='12' cy='12' r='9.5' fill='C' stroke='none'/>"
                           "<path d='M7.8 12.3L10.7 15.1L16.3 9.2' stroke='#FFFFFF' "
                           "stroke-width='2.1'/>");
        t[QStringLiteral("minimize")] = QStringLiteral("<path d='M5.5 12H18.5'/>");
        t[QStringLiteral("maximize")] =
            QStringLiteral("<rect x='5' y='5' width='14' height='14' rx='1.5'/>");
        t[QStringLiteral("restore")] =
            QStringLiteral("<rect x='4' y='8' width='12' height='12' rx='1.5'/>"
                           "<path d='M8 8V5.5A1.5 1.5 0 0 1 9.5 4H18.5A1.5 1.5 0 0 1 20 "
                           "5.5V14.5A1.5 1.5 0 0 1 18.5 16H16'/>");
        t[QStringLiteral("close")] =
            QStringLiteral("<path d='M6.5 6.5L17.5 17.5M17.5 6.5L6.5 17.5'/>");
        t[QStringLiteral("search")] =
            QStringLiteral("<circle cx='10.8' cy='10.8' r='6.6'/><path d='M15.7 15.7L20.2 20.2'/>");
        t[QStringLiteral("update")] =
            QStringLiteral("<path d='M12 3.5V14'/><path d='M7.5 9.8L12 14.3L16.5 9.8'/>"
                           "<path d='M4.5 16.5V18.5A2 2 0 0 0 6.5 20.5H17.5A2 2 0 0 0 19.5 "
                           "18.5V16.5'/>");
        t[QStringLiteral("add")] = QStringLiteral("<path d='M12 5V19M5 12H19'/>");
        t[QStringLiteral("image")] =
            QStringLiteral("<rect x='3.5' y='4.5' width='17' height='15' rx='2.2'/><circle "
                           "cx='9' cy='9.8' r='1.7'/><path d='M4 17.5L9.5 13L13 16L16 13.5L20 "
                           "17'/>");
        // The library views and the viewer.
        t[QStringLiteral("broken_image")] =
            QStringLiteral("<path d='M3.5 12.5V6.7A2.2 2.2 0 0 1 5.7 4.5H18.3A2.2 2.2 0 0 1 20.5 "
                           "6.7V10.5L17 13.5L13.5 10.5L10 14L6.5 11L3.5 13.5'/><path d='M3.5 "
                           "17.5V17.3A2.2 2.2 0 0 0 5.7 19.5H18.3A2.2 2.2 0 0 0 20.5 17.3V15.5L17 "
                           "18.5L13.5 15.5L10 19'/>");
        t[QStringLiteral("search_off")] =
            QStringLiteral("<circle cx='10.5' cy='10.5' r='6'/><path d='M15 15L20 20'/><path "
                           "d='M8.3 8.3L12.7 12.7M12.7 8.3L8.3 12.7'/>");
        t[QStringLiteral("screenshot_monitor")] =
            QStringLiteral("<rect x='3' y='4.5' width='18' height='12.5' rx='2'/><path d='M9 "
                           "20.5H15M12 17V20.5'/><path d='M6.5 10V8H8.5M17.5 11.5V13.5H15.5'/>");
        t[QStringLiteral("tune")] =
            QStringLiteral("<path d='M4 7H13M17 7H20M4 17H7M11 17H20'/><circle cx='15' cy='7' "
                           "r='2'/><circle cx='9' cy='17' r='2'/>");
        t[QStringLiteral("text_copy")] =
            QStringLiteral("<rect x='5' y='3.5' width='14' height='17' rx='2'/><path d='M8.5 "
                           "8.5H15.5M8.5 12H15.5M8.5 15.5H12.5'/>");
        t[QStringLiteral("folder_open")] = QStringLiteral(
            "<path d='M3.5 18V6.7A1.7 1.7 0 0 1 5.2 5H9.2L11.2 7H17.8A1.7 1.7 0 0 "
            "1 19.5 8.7V10'/><path d='M3.5 18L6.2 11.2A1.7 1.7 0 0 1 7.8 10.1H20.2A1 "
            "1 0 0 1 21.1 11.5L18.6 18A1.7 1.7 0 0 1 17 19H4.5A1 1 0 0 1 3.5 18Z'/>");
        t[QStringLiteral("star")] = QStringLiteral(
            "<path d='M12 3.8L14.5 8.9L20.1 9.7L16 13.6L17 19.2L12 16.5L7 19.2L8 13.6L3.9 "
            "9.7L9.5 8.9Z'/>");
        t[QStringLiteral("delete")] =
            QStringLiteral("<path d='M4.5 6.5H19.5'/><path d='M9 6.5V4.5H15V6.5'/><path "
                           "d='M6.5 6.5L7.4 19.2A1.5 1.5 0 0 0 8.9 20.5H15.1A1.5 1.5 0 0 0 16.6 "
                           "19.2L17.5 6.5'/>");
        t[QStringLiteral("edit")] =
            QStringLiteral("<path d='M4 20H8L19 9L15 5L4 16Z'/><path d='M13 7L17 11'/>");
        t[QStringLiteral("copy")] =
            QStringLiteral("<rect x='8.5' y='8.5' width='11.5' height='11.5' rx='2'/><path "
                           "d='M15.5 8.5V6A2 2 0 0 0 13.5 4H6A2 2 0 0 0 4 6V13.5A2 2 0 0 0 6 "
                           "15.5H8.5'/>");
        t[QStringLiteral("open_in_new")] =
            QStringLiteral("<path d='M13.5 4.5H19.5V10.5'/><path d='M19.5 4.5L11 13'/><path "
                           "d='M17 14V18A2 2 0 0 1 15 20H6A2 2 0 0 1 4 18V9A2 2 0 0 1 6 7H10'/>");
        t[QStringLiteral("arrow_back")] =
            QStringLiteral("<path d='M19.5 12H5'/><path d='M11 6L5 12L11 18'/>");
        t[QStringLiteral("more_vert")] =
            QStringLiteral("<g fill='C' stroke='none'><circle cx='12' cy='5.5' r='1.7'/><circle "
                           "cx='12' cy='12' r='1.7'/><circle cx='12' cy='18.5' r='1.7'/></g>");
        t[QStringLiteral("info")] =
            QStringLiteral("<circle cx='12' cy='12' r='8.8'/><path d='M12 11V16.5'/><circle "
                           "cx='12' cy='7.8' r='1.1' fill='C' stroke='none'/>");
        t[QStringLiteral("warning")] =
            QStringLiteral("<path d='M12 3.8L21 19.5H3Z' stroke-linejoin='round'/><path d='M12 "
                           "10V14'/><circle cx='12' cy='16.8' r='1' fill='C' stroke='none'/>");
        t[QStringLiteral("mail")] =
            QStringLiteral("<rect x='3.5' y='5.5' width='17' height='13' rx='2'/><path d='M4 "
                           "7L12 13L20 7'/>");
        t[QStringLiteral("lock")] =
            QStringLiteral("<rect x='5' y='10.5' width='14' height='10' rx='2'/><path d='M8 "
                           "10.5V7.5A4 4 0 0 1 16 7.5V10.5'/>");
        t[QStringLiteral("calendar")] =
            QStringLiteral("<rect x='3.5' y='5' width='17' height='15.5' rx='2'/><path d='M3.5 "
                           "10H20.5M8 3V7M16 3V7'/>");
        t[QStringLiteral("tag")] =
            QStringLiteral("<path d='M3.5 12.2V4.8A1.3 1.3 0 0 1 4.8 3.5H12.2L20.5 11.8L11.8 "
                           "20.5Z' stroke-linejoin='round'/><circle cx='8.2' cy='8.2' r='1.4'/>");
        t[QStringLiteral("schedule")] =
            QStringLiteral("<circle cx='12' cy='12' r='8.8'/><path d='M12 7.5V12L15 13.8'/>");
        t[QStringLiteral("visibility")] =
            QStringLiteral("<path d='M2.5 12C4.6 7.7 8 5.5 12 5.5C16 5.5 19.4 7.7 21.5 12C19.4 "
                           "16.3 16 18.5 12 18.5C8 18.5 4.6 16.3 2.5 12Z'/><circle cx='12' "
                           "cy='12' r='3.2'/>");
        t[QStringLiteral("upload")] =
            QStringLiteral("<path d='M12 15V4'/><path d='M7.5 8.5L12 4L16.5 8.5'/><path "
                           "d='M4.5 16.5V18.5A2 2 0 0 0 6.5 20.5H17.5A2 2 0 0 0 19.5 18.5V16.5'/>");
        t[QStringLiteral("filter")] =
            QStringLiteral("<path d='M4 5.5H20L14 12.8V19L10 17V12.8Z' stroke-linejoin='round'/>");
        // Three quarters of a circle with a heavier stroke than the root's default.
        t[QStringLiteral("progress_arc")] =
            QStringLiteral("<path d='M12 3A9 9 0 1 1 3 12' stroke-width='3'/>");
        t[QStringLiteral("visibility_off")] = QStringLiteral(
            "<path d='M9.9 5.8C10.6 5.6 11.3 5.5 12 5.5C16 5.5 19.4 7.7 21.5 12C20.9 "
            "13.2 20.2 14.3 19.3 15.2M15.8 17.6C14.6 18.2 13.3 18.5 12 18.5C8 18.5 "
            "4.6 16.3 2.5 12C3.4 10.2 4.6 8.7 6 7.6'/><path d='M9.8 9.9A3.2 3.2 0 0 "
            "0 14.1 14.2'/><path d='M3.5 3.5L20.5 20.5'/>");
        // The dot has fill='C' but no stroke override, so it also takes the root stroke.
        t[QStringLiteral("error")] =
            QStringLiteral("<circle cx='12' cy='12' r='8.8'/><path d='M12 7.6V12.8'/><circle "
                           "cx='12' cy='16.2' r='0.4' fill='C'/>");
        t[QStringLiteral("drafts")] =
            QStringLiteral("<path d='M3.5 10L12 4.2L20.5 10V18.5A2 2 0 0 1 18.5 20.5H5.5A2 2 0 0 "
                           "1 3.5 18.5Z' stroke-linejoin='round'/><path d='M4 10.4L12 15.6L20 "
                           "10.4'/>");
        // The large sparkle is outlined only, while the two small ones are both filled and stroked
        // with a thinner stroke.
        t[QStringLiteral("sparkles")] =
            QStringLiteral("<path d='M10 4.5L11.6 9.4L16.5 11L11.6 12.6L10 17.5L8.4 12.6L3.5 "
                           "11L8.4 9.4Z' stroke-linejoin='round'/><path d='M17.5 3.5L18.2 5.3L20 "
                           "6L18.2 6.7L17.5 8.5L16.8 6.7L15 6L16.8 5.3Z' fill='C' "
                           "stroke-width='1'/><path d='M17.5 15.5L18 17L19.5 17.5L18 18L17.5 "
                           "19.5L17 18L15.5 17.5L17 17Z' fill='C' stroke-width='1'/>");
        t[QStringLiteral("add_photo")] =
            QStringLiteral("<path d='M13 4.5H5.5A2 2 0 0 0 3.5 6.5V18.5A2 2 0 0 0 5.5 20.5H17.5A2 "
                           "2 0 0 0 19.5 18.5V11'/><path d='M3.8 17L8.6 12.2L12 15.6L14.4 "
                           "13.2L19.2 18'/><path d='M18.5 2.5V8.5M15.5 5.5H21.5'/>");
        t[QStringLiteral("account_circle")] =
            QStringLiteral("<circle cx='12' cy='12' r='9.2'/><circle cx='12' cy='10' r='3.3'/>"
                           "<path d='M6.1 18.6C7.3 16.4 9.5 15.2 12 15.2C14.5 15.2 16.7 16.4 17.9 "
                           "18.6'/>");
        t[QStringLiteral("cloud_off")] =
            QStringLiteral("<path d='M8.5 7.1C9.5 6.4 10.7 6 12 6C15 6 17.5 8.2 17.9 11.1C19.9 "
                           "11.4 21.3 13 21.3 15C21.3 16.2 20.8 17.2 20 17.9M16.5 19H7A4.5 4.5 0 0 "
                           "1 6.1 10.1'/><path d='M3.5 3.5L20.5 20.5'/>");
        // Collections, the screenshot menu and the settings screen.
        t[QStringLiteral("folder_copy")] = QStringLiteral(
            "<path d='M6.5 6.9A1.6 1.6 0 0 1 8.1 5.3H11.6L13.3 7H19.9A1.6 1.6 0 0 1 21.5 "
            "8.6V15.9A1.6 1.6 0 0 1 19.9 17.5H8.1A1.6 1.6 0 0 1 6.5 15.9Z'/>"
            "<path d='M3 9.5V18.8A1.7 1.7 0 0 0 4.7 20.5H17.5'/>");
        // Reuses the folder outline with a diagonal line across it.
        t[QStringLiteral("folder_off")] =
            QStringLiteral("<path d='%1'/><path d='M3.5 3.5L20.5 20.5'/>").arg(folder);
        // Shared by the outlined shield and the filled one with a check.
        const QString shield =
            QStringLiteral("M12 3L19.5 6V11.5C19.5 16 16.4 19.6 12 21C7.6 19.6 4.5 16 4.5 11.5V6Z");
        t[QStringLiteral("shield")] =
            QStringLiteral("<path d='%1' stroke-linejoin='round'/>").arg(shield);
        t[QStringLiteral("shield_check")] =
            QStringLiteral("<path d='%1' fill='C' stroke-linejoin='round'/><path d='M8.6 12.1L11 "
                           "14.4L15.6 9.6' stroke='#FFFFFF' stroke-width='2'/>")
                .arg(shield);
        t[QStringLiteral("psychology")] = QStringLiteral(
            "<path d='M14.5 20.5V17.2H16.6A1.6 1.6 0 0 0 18.2 15.6V13.3L20 12.6L18.3 9.6A7.3 "
            "7.3 0 0 0 4.3 9.7C4 12.3 5.2 14.7 7.2 16V20.5'/><path d='M9 10.6A2.4 2.4 0 0 1 "
            "13.5 9.2M11.2 13.2V11.6'/>");
        // The 0.01-long segments, drawn with the root's round caps at width 2, show as dots for
        // keys.
        t[QStringLiteral("keyboard")] = QStringLiteral(
            "<rect x='2.5' y='6' width='19' height='12' rx='2'/><path d='M6.2 9.5H6.21M9.4 "
            "9.5H9.41M12.6 9.5H12.61M15.8 9.5H15.81M17.9 12.5H17.91M6.2 12.5H6.21M8.5 "
            "15H15.5' stroke-width='2'/>");
        t[QStringLiteral("pause")] =
            QStringLiteral("<path d='M9 6V18M15 6V18' stroke-width='2.2'/>");
        t[QStringLiteral("play")] =
            QStringLiteral("<path d='M8 5.5L18.5 12L8 18.5Z' stroke-linejoin='round'/>");
        t[QStringLiteral("cloud")] =
            QStringLiteral("<path d='M7 18.5H17.2A4.3 4.3 0 0 0 17.8 9.9A6 6 0 0 0 6.4 10.6A4 4 "
                           "0 0 0 7 18.5Z' stroke-linejoin='round'/>");
        t[QStringLiteral("more_horiz")] =
            QStringLiteral("<g fill='C' stroke='none'><circle cx='5.5' cy='12' r='1.7'/><circle "
                           "cx='12' cy='12' r='1.7'/><circle cx='18.5' cy='12' r='1.7'/></g>");
        t[QStringLiteral("check")] = QStringLiteral("<path d='M5 12.5L10 17.5L19 7.5'/>");
        // The lambda's result initialises the static once; later calls return the same map.
        return t;
    }();
    return icons;
}

QString colorText(const QColor& color)
{
    // HexRgb leaves out alpha, which svg() expresses separately as group opacity.
    return color.name(QColor::HexRgb);
}

} // namespace

bool IconSet::contains(const QString& name)
{
    return table().contains(name);
}

QStringList IconSet::names()
{
    // QHash keys come in no set order, so they are sorted to give callers a stable list.
    QStringList list = table().keys();
    list.sort();
    return list;
}

QByteArray IconSet::svg(const QString& name, const QColor& color, bool brandGradient)
{
    // value() yields an empty string for an unknown name, so callers get an empty QByteArray and
    // can skip drawing.
    const QString body = table().value(name);
    if (body.isEmpty()) {
        return {};
    }
    QString paint = colorText(color);
    QString defs;
    QString opacity;
    // With the gradient on, the colour's RGB and alpha are both ignored.
    if (brandGradient) {
        // The brand gradient from the left, a quarter down, to the right, three quarters down.
        defs = QStringLiteral("<defs><linearGradient id='brand' x1='0' y1='6' x2='24' y2='18' "
                              "gradientUnits='userSpaceOnUse'><stop offset='0' "
                              "stop-color='#3B82F6'/><stop offset='1' "
                              "stop-color='#60A5FA'/></linearGradient></defs>");
        // Both fill='C' and the root stroke refer to the gradient defined in defs.
        paint = QStringLiteral("url(#brand)");
    } else if (color.alpha() < 255) {
        // Alpha goes on the root group, so it fades every shape, white details included. Example:
        // alpha 128 gives alphaF 0.502 and " opacity='0.502'".
        opacity = QStringLiteral(" opacity='%1'").arg(color.alphaF(), 0, 'f', 3);
    }
    QString inner = body;
    // Every attribute value written exactly as 'C' takes the paint. Literal colours such as
    // '#FFFFFF' don't match and stay as written.
    inner.replace(QStringLiteral("='C'"), QStringLiteral("='%1'").arg(paint));
    // The root group sets fill none and a round-capped 1.8 stroke in the paint colour, which
    // fragments inherit unless they override it. The multi-argument arg() fills %1 to %4 in one
    // pass, so a '%' inside the markup is not substituted again.
    const QString doc =
        QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' width='24' "
                       "height='24'>%1<g fill='none' stroke='%2' stroke-width='1.8' "
                       "stroke-linecap='round' stroke-linejoin='round'%3>%4</g></svg>")
            .arg(defs, paint, opacity, inner);
    // Returned as UTF-8 bytes. The icon item hands them to QSvgRenderer and also uses them as its
    // image cache key, so each colour caches separately.
    return doc.toUtf8();
}
