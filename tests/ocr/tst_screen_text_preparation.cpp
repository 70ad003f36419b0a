#include "screen_text_preparation.h"

#include <QTest>

namespace {

constexpr int kTile = 8;

// A light page (grey 240) of 40x24 tiles with an optional filled rectangle, in tiles.
QImage page(QRect band = {}, int bandGrey = 0, int pageGrey = 240)
{
    QImage image(40 * kTile, 24 * kTile, QImage::Format_Grayscale8);
    image.fill(pageGrey);
    for (int y = band.top() * kTile; y < (band.bottom() + 1) * kTile; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = band.left() * kTile; x < (band.right() + 1) * kTile; ++x)
            line[x] = uchar(bandGrey);
    }
    return image;
}

int greyAt(const QImage& image, int tileX, int tileY)
{
    return image.constScanLine(tileY * kTile + kTile / 2)[tileX * kTile + kTile / 2];
}

} // namespace

class TestScreenTextPreparation : public QObject {
    Q_OBJECT

private slots:
    void darkRegionFound_data()
    {
        QTest::addColumn<QRect>("band");
        QTest::addColumn<int>("bandGrey");
        QTest::addColumn<int>("pageGrey");
        QTest::addColumn<bool>("found");
        QTest::newRow("no band") << QRect() << 0 << 240 << false;
        QTest::newRow("header bar") << QRect(2, 3, 30, 3) << 60 << 240 << true;
        QTest::newRow("mid-tone selection") << QRect(0, 10, 20, 2) << 140 << 240 << true;
        QTest::newRow("one tile high") << QRect(5, 5, 10, 1) << 40 << 240 << true;
        QTest::newRow("narrower than a word") << QRect(5, 5, 2, 6) << 40 << 240 << false;
        QTest::newRow("a shade darker panel") << QRect(0, 0, 20, 24) << 200 << 240 << false;
        QTest::newRow("a dark page has no dark regions")
            << QRect(0, 0, 40, 24) << 30 << 30 << false;
    }

    void darkRegionFound()
    {
        QFETCH(QRect, band);
        QFETCH(int, bandGrey);
        QFETCH(int, pageGrey);
        QFETCH(bool, found);
        const QImage regions = darkRegionsInverted(page(band, bandGrey, pageGrey), kTile);
        QCOMPARE(!regions.isNull(), found);
        if (found) {
            QCOMPARE(regions.size(), QSize(40 * kTile, 24 * kTile));
            QCOMPARE(regions.format(), QImage::Format_Grayscale8);
        }
    }

    void darkRegionInvertedOnWhite()
    {
        // A dark bar with a light "word" in it, and dark text elsewhere on the page.
        QImage image = page(QRect(4, 4, 20, 3), 50);
        for (int y = 5 * kTile; y < 6 * kTile; ++y) {
            for (int x = 8 * kTile; x < 12 * kTile; ++x)
                image.scanLine(y)[x] = 250;
        }
        for (int y = 15 * kTile; y < 16 * kTile; ++y) {
            for (int x = 8 * kTile; x < 20 * kTile; x += 2)
                image.scanLine(y)[x] = 0;
        }
        const QImage regions = darkRegionsInverted(image, kTile);
        QVERIFY(!regions.isNull());
        // The bar's own grey becomes white: inverted only, it stayed 255 - 50, and a mid-grey
        // selection stayed mid-grey (see below). The margin around it was the page inverted, a
        // dark frame that Tesseract read as glyphs; it stays white now.
        QCOMPARE(greyAt(regions, 5, 5), 255);                            // the bar, inverted
        QCOMPARE(greyAt(regions, 9, 5), (255 - 250) * 255 / (255 - 50)); // its word, dark
        QCOMPARE(greyAt(regions, 3, 5), 255);  // the page in the margin around the bar
        QCOMPARE(greyAt(regions, 30, 5), 255); // beyond it: blank
        QCOMPARE(greyAt(regions, 9, 15), 255); // dark text on the page is left out
    }

    // A selected menu item: light text on a mid-grey (coloured) bar. Inverted only, the text
    // was dark grey on mid-grey inside a black frame, and Tesseract read nothing of it.
    void midGreySelectionReadsAsDarkOnWhite()
    {
        QImage image = page(QRect(0, 10, 30, 3), 140);
        for (int y = 11 * kTile; y < 12 * kTile; ++y) {
            for (int x = 4 * kTile; x < 10 * kTile; ++x)
                image.scanLine(y)[x] = 255;
        }
        const QImage regions = darkRegionsInverted(image, kTile);
        QVERIFY(!regions.isNull());
        QCOMPARE(greyAt(regions, 20, 11), 255); // the selection's background
        QCOMPARE(greyAt(regions, 6, 11), 0);    // its text
        QCOMPARE(greyAt(regions, 31, 11), 255); // the page beside it, no frame
        QCOMPARE(greyAt(regions, 10, 14), 255); // the page below it, no frame
    }

    // Transparent pixels hold black in their colour channels (the corners and shadow around a
    // captured window or menu): without their alpha they were black, and here made the image
    // count as dark, so the light panel was inverted too.
    void transparentPixelsAreWhite()
    {
        QImage image(200, 100, QImage::Format_ARGB32);
        image.fill(qRgba(0, 0, 0, 0));
        for (int y = 0; y < 100; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < 80; ++x)
                line[x] = qRgb(230, 230, 230);
        }
        const QImage prepared = prepareScreenText(image, PreparationSteps());
        QCOMPARE(prepared.size(), QSize(600, 300));
        QCOMPARE(int(prepared.constScanLine(150)[100]), 230); // the panel, not inverted
        QCOMPARE(int(prepared.constScanLine(150)[500]), 255); // transparent: white
    }

    void preparation_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("grey");
        QTest::addColumn<QSize>("preparedSize");
        QTest::addColumn<int>("preparedGrey");
        QTest::newRow("small crop, 3x") << QSize(200, 100) << 230 << QSize(600, 300) << 230;
        QTest::newRow("full screen, 1.5x") << QSize(1920, 1080) << 230 << QSize(2880, 1620) << 230;
        QTest::newRow("dark theme inverted") << QSize(200, 100) << 30 << QSize(600, 300) << 225;
    }

    void preparation()
    {
        QFETCH(QSize, size);
        QFETCH(int, grey);
        QFETCH(QSize, preparedSize);
        QFETCH(int, preparedGrey);
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(grey, grey, grey));
        const QImage prepared = prepareScreenText(image, PreparationSteps());
        QCOMPARE(prepared.size(), preparedSize);
        QCOMPARE(prepared.format(), QImage::Format_Grayscale8);
        QCOMPARE(int(prepared.constScanLine(prepared.height() / 2)[prepared.width() / 2]),
                 preparedGrey);
    }

    void parseSteps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<bool>("darkRegions");
        QTest::newRow("neither") << "grey,psm11" << true << false << false;
        QTest::newRow("inverted") << "grey,second-inverted" << true << true << false;
        QTest::newRow("dark regions") << "second-dark-regions" << true << false << true;
        QTest::newRow("unknown") << "grey,second-sight" << false << true << true;
    }

    void parseSteps()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(bool, inverted);
        QFETCH(bool, darkRegions);
        PreparationSteps steps; // left as it was on an unknown word: both on
        QCOMPARE(parsePreparationSteps(text, steps), ok);
        QCOMPARE(steps.secondPassInverted, inverted);
        QCOMPARE(steps.secondPassDarkRegions, darkRegions);
    }
};

QTEST_GUILESS_MAIN(TestScreenTextPreparation)
#include "tst_screen_text_preparation.moc"
