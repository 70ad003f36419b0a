/*
 * Registers the bundled font files once into a process-wide registry keyed by face and weight,
 * then builds QFonts from it. family() picks the registered weight nearest the request, or a
 * system family when a face loaded nothing. make() combines that family with weight, size and
 * spacing, and applySize() turns a logical-pixel size into a pixel or point size.
 */
#include "app/theme/app_fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>

#include <array>
#include <cmath>
#include <map>

Q_LOGGING_CATEGORY(lcFonts, "lorimek.fonts")

namespace {

struct FaceFile {
    FontFace face;
    int weight;
    const char* resource;
};

// Labels have no 700 file, so family(label, 700) resolves to the 600 entry through the
// nearest-weight search.
constexpr std::array kFaceFiles{
    FaceFile{FontFace::headline, 400, ":/assets/fonts/hanken-grotesk-latin-400-normal.woff"},
    FaceFile{FontFace::headline, 500, ":/assets/fonts/hanken-grotesk-latin-500-normal.woff"},
    FaceFile{FontFace::headline, 600, ":/assets/fonts/hanken-grotesk-latin-600-normal.woff"},
    FaceFile{FontFace::headline, 700, ":/assets/fonts/hanken-grotesk-latin-700-normal.woff"},
    FaceFile{FontFace::body, 400, ":/assets/fonts/Inter-Regular.otf"},
    FaceFile{FontFace::body, 500, ":/assets/fonts/Inter-Medium.otf"},
    FaceFile{FontFace::body, 600, ":/assets/fonts/Inter-SemiBold.otf"},
    FaceFile{FontFace::body, 700, ":/assets/fonts/Inter-Bold.otf"},
    FaceFile{FontFace::label, 400, ":/assets/fonts/JetBrainsMono-Regular.ttf"},
    FaceFile{FontFace::label, 500, ":/assets/fonts/JetBrainsMono-Medium.ttf"},
    FaceFile{FontFace::label, 600, ":/assets/fonts/JetBrainsMono-SemiBold.ttf"},
};

// weight -> family name as registered, per face.
using FamilyTable = std::map<int, QString>;

// families is indexed by FontFace's enum value in headline, body, label order; loaded records that
// registration was already tried.
struct Registry {
    bool loaded = false;
    std::array<FamilyTable, 3> families;
};

Registry& registry()
{
    static Registry r;
    return r;
}

int index(FontFace face)
{
    return static_cast<int>(face);
}

QString fallbackFamily(FontFace face)
{
    switch (face) {
    // Headlines borrow the body face's lowest registered weight, the first entry of its sorted
    // map, before falling back to the system font.
    case FontFace::headline: {
        const FamilyTable& body = registry().families[index(FontFace::body)];
        return body.empty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()
                            : body.begin()->second;
    }
    case FontFace::body:
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    case FontFace::label:
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }
    return {};
}

QFont make(FontFace face, int weight, qreal size, qreal letterSpacing)
{
    QFont font(AppFonts::family(face, weight));
    font.setWeight(static_cast<QFont::Weight>(weight));
    AppFonts::applySize(font, size);
    if (letterSpacing != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    }
    // A label on a system family gets a monospace style hint to steer font matching.
    if (face == FontFace::label && !AppFonts::isBundled(face)) {
        font.setStyleHint(QFont::Monospace);
    }
    return font;
}

} // namespace

bool AppFonts::load()
{
    Registry& r = registry();
    // A repeat call registers nothing and reports whether each face has at least one weight, which
    // can be true even when the first call returned false for a single missing file.
    if (r.loaded) {
        return std::all_of(r.families.begin(), r.families.end(),
                           [](const FamilyTable& t) { return !t.empty(); });
    }
    r.loaded = true;
    bool complete = true;
    for (const FaceFile& file : kFaceFiles) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file.resource));
        // A negative id means registration failed; either way an empty name list marks the file
        // missing and leaves its weight out of the table.
        const QStringList names =
            id < 0 ? QStringList{} : QFontDatabase::applicationFontFamilies(id);
        if (names.isEmpty()) {
            qCWarning(lcFonts) << "Could not load font" << file.resource;
            complete = false;
            continue;
        }
        r.families[index(file.face)][file.weight] = names.first();
    }
    return complete;
}

bool AppFonts::isBundled(FontFace face)
{
    return !registry().families[index(face)].empty();
}

QString AppFonts::family(FontFace face, int weight)
{
    const FamilyTable& table = registry().families[index(face)];
    if (table.empty()) {
        return fallbackFamily(face);
    }
    // The strict comparison keeps the earlier, lighter entry on a tie: with 400, 500, 600 and 700
    // registered, a request for 550 returns the 500 family.
    auto best = table.begin();
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (std::abs(it->first - weight) < std::abs(best->first - weight)) {
            best = it;
        }
    }
    return best->second;
}

QFont AppFonts::headline(int weight, qreal size, qreal letterSpacing)
{
    return make(FontFace::headline, weight, size, letterSpacing);
}

QFont AppFonts::body(qreal size, int weight)
{
    return make(FontFace::body, weight, size, 0);
}

QFont AppFonts::label(qreal size, int weight, qreal letterSpacing)
{
    return make(FontFace::label, weight, size, letterSpacing);
}

void AppFonts::applySize(QFont& font, qreal size)
{
    // Zero, negative and NaN sizes fail this test and leave the font's size untouched.
    if (!(size > 0)) {
        qCWarning(lcFonts) << "Ignoring font size" << size;
        return;
    }
    // Sizes within 0.01 of a whole number become pixel sizes, so 14.004 gives 14 px.
    if (std::abs(size - std::round(size)) < 0.01) {
        font.setPixelSize(static_cast<int>(std::round(size)));
        return;
    }
    // Qt takes only whole pixel sizes; a point size carries the fraction.
    qreal dpi = 96;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dpi = screen->logicalDotsPerInchY();
    }
    // Points are 1/72 inch, so 13.5 px at 96 dpi gives 13.5 × 72 / 96 = 10.125 pt; with no screen,
    // the 96 dpi default is used.
    font.setPointSizeF(size * 72.0 / dpi);
}
