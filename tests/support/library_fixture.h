#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>

class AppDatabase;
class ScreenshotRepository;

// Builds libraries for tests and benchmarks: images that look like screenshots of desktop
// applications, and indexed rows that point at them.
namespace LibraryFixture {

struct Row {
    QString path;
    QDateTime takenAt;
    QString title;
    QString category;
    QString ocrText;
    QSize size{1920, 1080};
    bool favorite = false;
};

// Draws a window of an imagined application (title bar, side list, text lines, a chart or a
// table, chosen by `seed`) and saves it as PNG. False when it could not be written.
bool writeScreenshot(const QString& path, int seed, QSize size = QSize(1920, 1080));

// One indexed row ('done', with dimensions, title, category and text). Returns its id.
qint64 addRow(ScreenshotRepository& repository, const Row& row);

// A PNG whose header claims `width` by `height` pixels but that carries almost no data: what a
// decompression bomb looks like before it is decoded.
QByteArray pngClaiming(quint32 width, quint32 height);

// Runs `work` inside one transaction (much faster for thousands of rows).
template <typename Work> void inTransaction(AppDatabase& db, Work work);

} // namespace LibraryFixture

#include "data/db/app_database.h"

template <typename Work> void LibraryFixture::inTransaction(AppDatabase& db, Work work)
{
    db.execute(QStringLiteral("BEGIN"));
    work();
    db.execute(QStringLiteral("COMMIT"));
}
