#include "services/ocr/null_ocr_service.h"
#include "services/ocr/tesseract_ocr_service.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

using namespace std::chrono_literals;

namespace {

QString binary(const char* name)
{
    return qEnvironmentVariable("LORIMEK_BIN_DIR") + u'/' + QLatin1String(name);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A window-like screenshot: a title bar, a side panel and a few lines of body text.
QImage screenshot(bool dark, const QStringList& lines)
{
    const QColor background = dark ? QColor(30, 31, 34) : QColor(250, 250, 252);
    const QColor panel = dark ? QColor(43, 45, 49) : QColor(236, 238, 242);
    const QColor text = dark ? QColor(219, 222, 225) : QColor(32, 33, 36);
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(0, 0, 1280, 36, panel);
    painter.fillRect(0, 36, 220, 684, panel);
    QFont font("DejaVu Sans");
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(12, 24, "Lorimek Notes");
    painter.drawText(16, 80, "Inbox");
    painter.drawText(16, 110, "Archive");
    int y = 90;
    for (const QString& line : lines) {
        painter.drawText(260, y, line);
        y += 30;
    }
    painter.end();
    return image;
}

} // namespace

class TestTesseractOcrService : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString request(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        return writeFile(path, content) ? path : QString();
    }

    static QString recognize(TesseractOcrService& service, const QString& path)
    {
        return QCoro::waitFor(service.recognize(path));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(binary("ocr_fake_helper")).isExecutable());
        QVERIFY(QFileInfo(binary("lorimek-ocr")).isExecutable());
    }

    void helperPathOverride()
    {
        qputenv("LORIMEK_OCR_HELPER", "/opt/somewhere/lorimek-ocr");
        QCOMPARE(TesseractOcrService::defaultHelperPath(), QString("/opt/somewhere/lorimek-ocr"));
        qunsetenv("LORIMEK_OCR_HELPER");
        QCOMPARE(TesseractOcrService::defaultHelperPath(),
                 QCoreApplication::applicationDirPath() + "/lorimek-ocr");
    }

    void recognizesScreenshotText_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light theme") << false;
        QTest::newRow("dark theme") << true;
    }

    void recognizesScreenshotText()
    {
        QFETCH(bool, dark);
        const QString path = m_dir.filePath(dark ? "dark.png" : "light.png");
        QVERIFY(screenshot(dark, {"Quarterly invoice from Harbour Logistics",
                                  "Payment due on 14 March 2025", "Total amount 1,284.50 EUR"})
                    .save(path));
        TesseractOcrService service(binary("lorimek-ocr"));
        const QString text = recognize(service, path);
        for (const char* word : {"Quarterly", "invoice", "Harbour", "Logistics", "Payment", "March",
                                 "2025", "1,284.50", "Archive"})
            QVERIFY2(text.contains(QLatin1String(word)), qPrintable(word + (" in: " + text)));
        QCOMPARE(text, text.trimmed());

        // The helper stays up for the next image.
        const qint64 helper = service.helperProcessId();
        QVERIFY(helper > 0);
        const QString blank = m_dir.filePath("blank.png");
        QImage empty(400, 300, QImage::Format_RGB32);
        empty.fill(Qt::white);
        QVERIFY(empty.save(blank));
        QCOMPARE(recognize(service, blank), QString());
        QCOMPARE(service.helperProcessId(), helper);
        // Not an image at all.
        QCOMPARE(recognize(service, request("notes.png", "plain text")), QString());
        QCOMPARE(service.helperProcessId(), helper);
    }

    void helperRunsWithOneThread()
    {
        TesseractOcrService service(binary("ocr_fake_helper"));
        QCOMPARE(recognize(service, request("env.png", "env")), QString("1"));
    }

    void missingImageStartsNoHelper()
    {
        TesseractOcrService service(binary("ocr_fake_helper"));
        QCOMPARE(recognize(service, m_dir.filePath("missing.png")), QString());
        QCOMPARE(service.helperProcessId(), 0);
    }

    void answersAreTrimmed()
    {
        TesseractOcrService service(binary("ocr_fake_helper"));
        QCOMPARE(recognize(service, request("padded.png", "echo \n  first\n\nsecond  \n\n")),
                 QString("first\n\nsecond"));
    }

    void brokenHelperCostsOneImage_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("crash") << QByteArray("crash");
        QTest::newRow("past the time limit") << QByteArray("hang");
        QTest::newRow("malformed answer") << QByteArray("garbage");
        QTest::newRow("exit without answer") << QByteArray("quit");
    }

    void brokenHelperCostsOneImage()
    {
        QFETCH(QByteArray, command);
        TesseractOcrService service(binary("ocr_fake_helper"), 700ms);
        const QString before = recognize(service, request("pid.png", "pid"));
        QVERIFY(before.toLongLong() > 0);

        QCOMPARE(recognize(service, request("bad.png", command)), QString());
        QCOMPARE(recognize(service, request("good.png", "echo hello")), QString("hello"));
        const QString after = recognize(service, request("pid.png", "pid"));
        QVERIFY(after.toLongLong() > 0);
        QVERIFY(after != before); // a fresh helper
    }

    void concurrentCallersQueue()
    {
        TesseractOcrService service(binary("ocr_fake_helper"));
        QCoro::Task<QString> first = service.recognize(request("one.png", "slow 150 one"));
        QCoro::Task<QString> second = service.recognize(request("two.png", "slow 10 two"));
        QCoro::Task<QString> third = service.recognize(request("three.png", "echo three"));
        QCOMPARE(QCoro::waitFor(std::move(third)), QString("three"));
        QCOMPARE(QCoro::waitFor(std::move(first)), QString("one"));
        QCOMPARE(QCoro::waitFor(std::move(second)), QString("two"));
    }

    void missingHelperGivesEmptyText()
    {
        TesseractOcrService service(m_dir.filePath("no-such-helper"));
        QCOMPARE(recognize(service, request("x.png", "echo hi")), QString());
        QCOMPARE(recognize(service, request("x.png", "echo hi")), QString());
    }

    void nullEngineHasNoText()
    {
        NullOcrService service;
        QCOMPARE(QCoro::waitFor(service.recognize(request("y.png", "echo hi"))), QString());
    }
};

QTEST_MAIN(TestTesseractOcrService)
#include "tst_tesseract_ocr_service.moc"
