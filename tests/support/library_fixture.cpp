/*
 * Produces test libraries: synthetic screenshot-like PNGs, a hand-built PNG with a misleading
 * header, and indexed rows stored through ScreenshotRepository. writeScreenshot derives everything
 * from its seed. A seeded QRandomGenerator supplies the words and chart values, while the seed
 * taken modulo small counts picks the theme, accent, highlighted list row, and whether a bar chart
 * or a table is drawn. The same seed and size therefore redraw the same picture. pngClaiming
 * frames each chunk with chunk and checksums it with crc32Of. addRow registers a file as
 * discovered, then saves an index result under the id that registration returned.
 */
#include "support/library_fixture.h"

#include "data/repositories/screenshot_repository.h"
#include "support/must.h"

#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>

namespace LibraryFixture {

namespace {

const QColor accents[] = {QColor(0x3B82F6), QColor(0x10B981), QColor(0xF59E0B),
                          QColor(0xEF4444), QColor(0x8B5CF6), QColor(0x0EA5E9)};

const char* words[] = {"Invoice",  "Quarterly", "report", "meeting", "notes",     "deploy",
                       "pipeline", "budget",    "design", "review",  "receipt",   "flight",
                       "booking",  "error",     "stack",  "trace",   "dashboard", "revenue"};

// Joins length words drawn with replacement. The generator is passed by reference, so successive
// calls advance one shared stream, and later text depends on how many words were drawn before.
QString sentence(QRandomGenerator& random, int length)
{
    QStringList parts;
    for (int i = 0; i < length; ++i) {
        parts.append(QString::fromLatin1(words[random.bounded(int(std::size(words)))]));
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

bool writeScreenshot(const QString& path, int seed, QSize size)
{
    // Seeding from seed alone makes every random choice in the drawing repeat for the same seed.
    QRandomGenerator random(quint32(seed) * 2654435761u + 17);
    // One seed in three, those with remainder 2, gets the dark theme; for example seed 5 is dark
    // and seed 6 is light.
    const bool dark = seed % 3 == 2;
    const QColor background = dark ? QColor(0x1E1E2E) : QColor(0xF8FAFC);
    const QColor panel = dark ? QColor(0x27283A) : QColor(0xFFFFFF);
    const QColor ink = dark ? QColor(0xE2E8F0) : QColor(0x1F2937);
    const QColor accent = accents[seed % int(std::size(accents))];

    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate is scaled by u, the width relative to 1920, so smaller images keep the
    // layout. At width 960, u is 0.5 and the title bar is 22 pixels tall.
    const qreal u = size.width() / 1920.0;

    // Title bar and side list.
    p.fillRect(QRectF(0, 0, size.width(), 44 * u), dark ? QColor(0x181825) : QColor(0xE5E7EB));
    p.fillRect(QRectF(0, 44 * u, 300 * u, size.height()),
               dark ? QColor(0x232334) : QColor(0xF1F5F9));
    QFont font(QStringLiteral("Inter"));
    // Font sizes have floors, 8 here and 10 for the headline, so text stays drawable in small
    // images where 18 * u would round toward zero.
    font.setPixelSize(std::max(8, int(18 * u)));
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QPointF(24 * u, 29 * u), sentence(random, 3));
    for (int i = 0; i < 12; ++i) {
        const qreal y = (80 + i * 48) * u;
        // Exactly one of the twelve list rows gets a highlight, the one at seed modulo 12.
        if (i == seed % 12) {
            p.fillRect(QRectF(12 * u, y - 28 * u, 276 * u, 40 * u),
                       accent.lighter(dark ? 60 : 170));
        }
        p.drawText(QPointF(36 * u, y), sentence(random, 2));
    }

    // The content: a headline, a chart or a table, and paragraphs.
    const QRectF content(340 * u, 84 * u, size.width() - 380 * u, size.height() - 124 * u);
    font.setPixelSize(std::max(10, int(34 * u)));
    font.setBold(true);
    p.setFont(font);
    p.drawText(content.topLeft() + QPointF(0, 36 * u), sentence(random, 3));
    font.setBold(false);
    font.setPixelSize(std::max(8, int(17 * u)));
    p.setFont(font);
    const QRectF card(content.left(), content.top() + 70 * u, content.width() * 0.62,
                      content.height() * 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(panel);
    p.drawRoundedRect(card, 12 * u, 12 * u);
    if (seed % 2 == 0) {
        // Bars.
        const int bars = 8 + random.bounded(6);
        const qreal w = card.width() / (bars * 1.6);
        for (int i = 0; i < bars; ++i) {
            // Bar heights fall between 20% and 90% of the card height. The gradient spans from the
            // bar top to the card bottom.
            const qreal h = card.height() * (0.2 + 0.7 * random.generateDouble());
            QLinearGradient fill(0, card.bottom() - h, 0, card.bottom());
            fill.setColorAt(0, accent);
            fill.setColorAt(1, accent.lighter(140));
            p.setBrush(fill);
            p.drawRoundedRect(
                QRectF(card.left() + w * 0.6 + i * w * 1.6, card.bottom() - h - 20 * u, w, h),
                4 * u, 4 * u);
        }
    } else {
        // A table.
        p.setPen(ink);
        for (int r = 0; r < 9; ++r) {
            const qreal y = card.top() + (36 + r * 40) * u;
            // Stops before a row would cross the card's lower edge, which happens when the image
            // is short relative to its width.
            if (y > card.bottom() - 10 * u) {
                break;
            }
            p.drawText(QPointF(card.left() + 24 * u, y), sentence(random, 2));
            p.drawText(
                QPointF(card.left() + card.width() * 0.55, y),
                QStringLiteral("$%1.%2").arg(random.bounded(10, 9999)).arg(random.bounded(10, 99)));
        }
    }
    p.setPen(ink);
    const QRectF side(card.right() + 32 * u, card.top(), content.right() - card.right() - 32 * u,
                      card.height());
    p.setBrush(panel);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(side, 12 * u, 12 * u);
    p.setBrush(accent);
    p.drawEllipse(side.center(), side.width() * 0.28, side.width() * 0.28);
    p.setPen(ink);
    for (int line = 0; line < 6; ++line) {
        p.drawText(QPointF(content.left(), card.bottom() + (48 + line * 30) * u),
                   sentence(random, 9));
    }
    p.end();
    // Returns the result of QImage::save, so false means the PNG could not be written to path.
    return image.save(path, "PNG");
}

namespace {

quint32 crc32Of(const QByteArray& bytes)
{
    // Computes the CRC-32 that PNG chunks carry: the register starts at all ones, each byte is
    // folded in bit by bit, and the result is inverted. The expression 0u - (crc & 1u) is all ones
    // when the low bit is set and zero otherwise, so the polynomial is applied without a branch.
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return crc ^ 0xffffffffu;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray out;
    // A chunk is its data length in big-endian, then the four-byte type, the data, and a CRC
    // computed over type and data but not over the length.
    const quint32 length = qToBigEndian(quint32(data.size()));
    out.append(reinterpret_cast<const char*>(&length), 4);
    out.append(type);
    out.append(data);
    const quint32 crc = qToBigEndian(crc32Of(type + data));
    out.append(reinterpret_cast<const char*>(&crc), 4);
    return out;
}

} // namespace

QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray header;
    // IHDR starts with width and height in big-endian, followed by five fixed bytes.
    const quint32 w = qToBigEndian(width);
    const quint32 h = qToBigEndian(height);
    header.append(reinterpret_cast<const char*>(&w), 4);
    header.append(reinterpret_cast<const char*>(&h), 4);
    header.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    // An empty zlib stream: far too little data for the picture declared.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
           chunk("IEND", QByteArray());
}

qint64 addRow(ScreenshotRepository& repository, const Row& row)
{
    const QFileInfo file(row.path);
    // The file size is clamped to at least 1, so a path with no file behind it (QFileInfo reports
    // 0) still registers with a positive size.
    const qint64 id = must(repository.upsertDiscovered(
        file.fileName(), std::max<qint64>(1, file.size()), file.path(), row.path, row.takenAt));
    IndexResult result;
    result.id = id;
    // The content hash is derived from the id, giving distinct hashes for distinct ids.
    result.contentHash = QStringLiteral("fixture-%1").arg(id);
    result.ocrText = row.ocrText;
    result.title = row.title;
    // The summary reuses the title, since Row has no separate summary field.
    result.summary = row.title;
    result.category = row.category;
    result.width = row.size.width();
    result.height = row.size.height();
    must(repository.saveIndexResult(result));
    // The favorite flag is only written when requested; otherwise the repository keeps its own
    // value.
    if (row.favorite) {
        must(repository.setFavorite(id, true));
    }
    return id;
}

} // namespace LibraryFixture
