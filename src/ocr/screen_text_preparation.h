#pragma once

#include <QImage>

// How an image is prepared before Tesseract sees it. Screens differ from scanned pages: small
// anti-aliased text, coloured backgrounds, light text on dark themes, text scattered in panels.
// The defaults are what measured best on generated screenshots (bench/bench_ocr.cpp).
struct PreparationSteps {
    bool greyScale = true;  // colour confuses the binarisation of anti-aliased text
    bool invertDark = true; // the model is trained on dark text on a light page
    // Small crops (at most smallImagePixels) are scaled by smallImageFactor instead: their text
    // is often smaller than 12 px, and at their size even 3x costs no more than a full-HD
    // screen at 1.5x. Measured on the manual-screenshot benchmark (bench/real_search).
    bool upscaleSmall = true;
    double upscaleFactor = 1.5;    // 12-14 px interface text reads better a little larger
    int thresholdingMethod = 2;    // Sauvola: local thresholds keep text on coloured panels
    int pageSegmentationMode = 11; // sparse text: panels, menus and labels rather than a page
    // A second reading whose words the first lacks are added. Small images are read again
    // inverted whole (cheap at their size, and it reads light text on dark bars, selections and
    // title bars, and low-contrast labels the first reading missed) and in their dark-background
    // regions (a coloured selection stays mid-grey inverted whole); larger ones only in those
    // regions (see darkRegionsInverted). Measured on the manual-screenshot benchmark
    // (bench/real_search).
    bool secondPassInverted = true;
    bool secondPassDarkRegions = true;
};

constexpr qint64 smallImagePixels = 500'000;
constexpr double smallImageFactor = 3.0;

// Parses a comma-separated list such as "grey,invert,psm11" or "grey,upscale=1.5,psm11" (the
// steps named are switched on, all others off); returns false on an unknown word.
bool parsePreparationSteps(const QString& text, PreparationSteps& steps);

// The image Tesseract is given: 8-bit grey (or RGB32 when grey scale is off), transparent pixels
// laid on white.
QImage prepareScreenText(const QImage& image, const PreparationSteps& steps);

// The regions of a prepared image (dark text on a light page) whose background is clearly darker
// than the page's, such as header bars, selected menu items, dark panels and title bars, found on
// a grid of `tile`-pixel squares: copied inverted onto a white page of the same size, each
// region's own background stretched to white, so that their light text is read as well as dark
// text on white. A null image when there are none.
QImage darkRegionsInverted(const QImage& prepared, int tile);
