/*
 * Checks the card visuals through their static helpers and image providers, with no window shown:
 * the shimmer's colour at a point for a given sweep progress and the mesh it is drawn on, the
 * thumbnail provider's fitting of an image to a requested width, its asynchronous responses, and
 * the shadow provider's strip images. Each check builds its own inputs (a fixed 300 by 170 box, or
 * images generated in a temporary folder), calls the helper and compares sizes, colours or alpha
 * at chosen pixels. The shadow check goes through the same address the interface uses:
 * ShadowImages builds it, and ShadowImageProvider reads it once the scheme and host are cut off.
 */
#include "app/image_providers.h"
#include "app/theme/app_colors.h"
#include "widgets/shimmer_item.h"

#include <QQuickTextureFactory>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>

class TestCardItems : public QObject {
    Q_OBJECT

private slots:
    void shimmerBandSweepsAcross_data();
    void shimmerBandSweepsAcross();
    void shimmerMeshFillsTheRoundedBox_data();
    void shimmerMeshFillsTheRoundedBox();
    void thumbnailFitsTheCard_data();
    void thumbnailFitsTheCard();
    void thumbnailResponsesAlwaysEnd();
    void shadowStripsKeepTheBoxHeight_data();
    void shadowStripsKeepTheBoxHeight();
};

namespace {
// Every shimmer check uses this box, so the band row's 0.7 of the width is x = 210.
const QSizeF box(300, 170);
// Grey means exact equality with the chip colour, so a pixel outside the band must be the base
// colour itself and not a near shade of it.
bool isGrey(const QColor& c)
{
    return c == AppColors::color(AppColors::chipGrey);
}
// A band pixel must differ from the grey and have a blue channel more than 10 above red, so a
// faint tint of the grey does not pass.
bool isBlueish(const QColor& c)
{
    return !isGrey(c) && c.blue() > c.red() + 10;
}
} // namespace

void TestCardItems::shimmerBandSweepsAcross_data()
{
    QTest::addColumn<qreal>("progress");
    QTest::addColumn<qreal>("x");
    QTest::addColumn<bool>("inBand");
    // The band starts left of the box and leaves it on the right; halfway it crosses the
    // box's right half (its 0.35 stop lies at 0.7 of the width on the upper third).
    QTest::newRow("start, middle") << 0.0 << 150.0 << false;
    QTest::newRow("start, right") << 0.0 << 290.0 << false;
    QTest::newRow("halfway, left") << 0.5 << 10.0 << false;
    QTest::newRow("halfway, band") << 0.5 << 0.7 * 300 << true;
    QTest::newRow("end, right") << 1.0 << 290.0 << false;
}

void TestCardItems::shimmerBandSweepsAcross()
{
    QFETCH(qreal, progress);
    QFETCH(qreal, x);
    QFETCH(bool, inBand);
    // Every row samples at y = 0.4 × 170 = 68, and a failure prints the sampled colour's name.
    const QColor c = ShimmerItem::colorAt(QPointF(x, 0.4 * box.height()), box, progress);
    QVERIFY2(inBand ? isBlueish(c) : isGrey(c), qPrintable(c.name()));
}

void TestCardItems::shimmerMeshFillsTheRoundedBox_data()
{
    QTest::addColumn<qreal>("radius");
    QTest::newRow("square") << 0.0;
    QTest::newRow("card corners") << 7.0;
    QTest::newRow("radius beyond half the height") << 500.0;
}

void TestCardItems::shimmerMeshFillsTheRoundedBox()
{
    QFETCH(qreal, radius);
    const QList<QPointF> points = ShimmerItem::meshPoints(box, radius);
    QVERIFY(!points.isEmpty());
    // Points come in whole columns of meshRows + 1, so their count divides evenly by it.
    QCOMPARE(points.size() % (ShimmerItem::meshRows + 1), 0);
    // No point outside the rounded box; the mesh reaches its four sides.
    const qreal r = std::min(radius, box.height() / 2);
    qreal left = box.width(), right = 0, top = box.height(), bottom = 0;
    for (const QPointF& p : points) {
        QVERIFY(p.x() >= 0 && p.x() <= box.width() && p.y() >= 0 && p.y() <= box.height());
        // Each point is measured against its nearest point on the rectangle inset by r; the
        // distance may be at most r, with 1e-6 allowed for rounding. With r = 7, the corner (0, 0)
        // lies about 9.9 from (7, 7) and would fail.
        const qreal cx = std::clamp(p.x(), r, box.width() - r);
        const qreal cy = std::clamp(p.y(), r, box.height() - r);
        QVERIFY2(std::hypot(p.x() - cx, p.y() - cy) <= r + 1e-6,
                 qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // The extremes must equal the sides exactly, so the mesh has points on all four edges rather
    // than stopping short of them.
    QCOMPARE(left, 0.0);
    QCOMPARE(right, box.width());
    QCOMPARE(top, 0.0);
    QCOMPARE(bottom, box.height());
    // A box with no width gives no points at all.
    QVERIFY(ShimmerItem::meshPoints(QSizeF(0, 10), radius).isEmpty());
}

void TestCardItems::thumbnailFitsTheCard_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    // An invalid requested size gives the thumbnail at its own 512 by 288.
    QTest::newRow("no size asked") << QSize() << QSize(512, 288);
    // A height of 0 fixes only the width: 320 wide keeps the 16:9 shape as 320 by 180.
    QTest::newRow("a card's width") << QSize(320, 0) << QSize(320, 180);
    // A width beyond the thumbnail's still gives 512 by 288, so the image is never enlarged.
    QTest::newRow("wider than the thumbnail") << QSize(1024, 0) << QSize(512, 288);
}

void TestCardItems::thumbnailFitsTheCard()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    QImage thumbnail(512, 288, QImage::Format_RGB32);
    thumbnail.fill(Qt::darkCyan);
    const QImage shown = ThumbnailImageProvider::fitted(thumbnail, requested);
    QCOMPARE(shown.size(), expected);
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::darkCyan));
    // A null source gives a null image for every requested size.
    QVERIFY(ThumbnailImageProvider::fitted(QImage(), requested).isNull());
}

// The engine lets go of a response only once it has ended: a decoded image, a broken file and a
// card that left before its turn all end, and a response torn down early is never touched again.
void TestCardItems::thumbnailResponsesAlwaysEnd()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    QImage source(1024, 576, QImage::Format_RGB32);
    source.fill(Qt::darkCyan);
    QVERIFY(source.save(path));
    // Ids are the percent-encoded file path, as an image URL carries it.
    const auto address = [](const QString& file) {
        return QString::fromUtf8(QUrl::toPercentEncoding(file));
    };
    // The thumbnail cache folder lies inside the temporary folder.
    ThumbnailImageProvider provider(ThumbnailCache(dir.filePath(QStringLiteral("thumbnails"))));
    const QQuickWindow scene; // textures are made by a scene graph, as in the engine

    std::unique_ptr<QQuickImageResponse> shown(
        provider.requestImageResponse(address(path), QSize(320, 0)));
    std::unique_ptr<QQuickImageResponse> broken(provider.requestImageResponse(
        address(dir.filePath(QStringLiteral("gone.png"))), QSize(320, 0)));
    std::vector<std::unique_ptr<QQuickImageResponse>> left;
    std::vector<std::unique_ptr<QSignalSpy>> leftEnded;
    // Forty responses are cancelled right after they are requested; each must still emit finished
    // exactly once and report no error.
    for (int i = 0; i < 40; ++i) {
        left.emplace_back(provider.requestImageResponse(address(path), QSize(320, 0)));
        leftEnded.push_back(
            std::make_unique<QSignalSpy>(left.back().get(), &QQuickImageResponse::finished));
        left.back()->cancel();
    }
    // Each response is deleted at the end of its pass through the loop, while its work may still
    // be pending.
    for (int i = 0; i < 10; ++i) {
        std::unique_ptr<QQuickImageResponse> torn(
            provider.requestImageResponse(address(path), QSize(320, 0)));
    }
    // The spies are attached only after every request, so a response must not emit finished during
    // requestImageResponse or the counts below would stay at 0.
    QSignalSpy shownEnded(shown.get(), &QQuickImageResponse::finished);
    QSignalSpy brokenEnded(broken.get(), &QQuickImageResponse::finished);

    QTRY_COMPARE(shownEnded.count(), 1);
    // The caller owns the texture factory it is given, hence the unique_ptr.
    const std::unique_ptr<QQuickTextureFactory> texture(shown->textureFactory());
    QVERIFY(texture);
    const QImage image = texture->image();
    QCOMPARE(image.size(), QSize(320, 180));
    QCOMPARE(image.pixelColor(160, 90), QColor(Qt::darkCyan));
    QVERIFY(shown->errorString().isEmpty());

    QTRY_COMPARE(brokenEnded.count(), 1);
    // A missing file ends with no texture and a non-empty error string.
    QVERIFY(!broken->textureFactory());
    QVERIFY(!broken->errorString().isEmpty());

    // Every cancelled response must end once, and with an empty error string.
    for (std::size_t i = 0; i < left.size(); ++i) {
        QTRY_COMPARE(leftEnded[i]->count(), 1);
        QVERIFY(left[i]->errorString().isEmpty());
    }
}

void TestCardItems::shadowStripsKeepTheBoxHeight_data()
{
    QTest::addColumn<qreal>("boxWidth");
    QTest::addColumn<bool>("stretches");
    // The search field: a pill whose rounded ends take its whole height.
    QTest::newRow("wide pill") << 620.0 << true;
    QTest::newRow("too narrow to stretch") << 30.0 << false;
}

void TestCardItems::shadowStripsKeepTheBoxHeight()
{
    QFETCH(qreal, boxWidth);
    QFETCH(bool, stretches);
    const QColor color(59, 130, 246, 51);
    const qreal blur = 20, spread = 0, radius = 25, boxHeight = 50;
    // margin is the room the blur and spread add on each side of the box; patch is the border a
    // stretching strip keeps on each side, and 0 when it does not stretch.
    const int margin = ShadowImages::margin(blur, spread);
    const int patch = ShadowImages::stripBorder(blur, spread, radius, boxWidth);
    QCOMPARE(patch > 0, stretches);
    const QString address = ShadowImages::strip(color, blur, spread, radius, boxWidth, boxHeight);
    QVERIFY(address.startsWith(QStringLiteral("image://shadow/")));

    QSize size;
    ShadowImageProvider provider;
    const QImage image =
        provider.requestImage(address.mid(QStringLiteral("image://shadow/").size()), &size, {});
    QCOMPARE(size, image.size());
    // The height always follows the box, 50 plus a margin above and below, whether the strip
    // stretches or not.
    QCOMPARE(image.height(), int(boxHeight) + 2 * margin);
    // A stretching strip is only 2 × patch + 1 wide, its two borders and one column between them;
    // otherwise the whole box is drawn with a margin on both sides.
    QCOMPARE(image.width(), stretches ? 2 * patch + 1 : int(boxWidth) + 2 * margin);
    // Dark under the box, fading to nothing at the image's edge.
    QVERIFY(qAlpha(image.pixel(image.width() / 2, image.height() / 2)) > 0);
    // The top-left corner is fully transparent, and alpha rises from the top edge down to the
    // margin line, so the shadow fades outward.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QVERIFY(qAlpha(image.pixel(image.width() / 2, 0)) <
            qAlpha(image.pixel(image.width() / 2, margin)));
}

QTEST_MAIN(TestCardItems)
#include "tst_card_items.moc"
