/*
 * Tests the helper-process OCR service. Each case builds a TesseractOcrService around either the
 * real lorimek-ocr binary or ocr_fake_helper, writes request files into the shared temporary
 * directory, and waits on the returned coroutine. Each Result is turned into plain text, or into
 * "failed: " plus the reason. The fake helper picks its answer from the first word of the file, or
 * of FILE.cmd beside it, so the file content steers crashes, hangs, slow answers and process ids.
 * Process ids read before and after a request show whether the service kept its helper or replaced
 * it.
 */
#include "services/ocr/null_ocr_service.h"
#include "services/ocr/recognition_time_limit.h"
#include "services/ocr/tesseract_ocr_service.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <QCoroTask>

#include <cerrno>

#include <sys/resource.h>

using namespace std::chrono_literals;

namespace {

QString binary(const char* name)
{
    // Test binaries are looked up in the folder named by LORIMEK_BIN_DIR; initTestCase checks that
    // both helpers there are executable.
    return qEnvironmentVariable("LORIMEK_BIN_DIR") + u'/' + QLatin1String(name);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written; a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A window-like screenshot: a title bar, a side panel and a few lines of body text.
QImage screenshot(bool dark, const QStringList& lines)
{
    const QColor background = dark ? QColor(30, 31, 34) : QColor(250, 250, 252);
    const QColor panel = dark ? QColor(43, 45, 49) : QColor(236, 238, 242);
    const QColor text = dark ? QColor(219, 222, 225) : QColor(32, 33, 36);
    // The image is 1280x720, with a 36-pixel title bar along the top and a 220-pixel side panel
    // down the left; body text starts at x = 260, clear of the panel.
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
    // Body lines start at y = 90 and step 30 pixels, so three lines land at 90, 120 and 150.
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
    // One directory serves the whole test object; every request and image file of every case lands
    // here.
    QTemporaryDir m_dir;

    QString request(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        // An empty path comes back when the file could not be written.
        return writeFile(path, content) ? path : QString();
    }

    // The text, or "failed: " and the reason.
    static QString recognize(OcrService& service, const QString& path)
    {
        // QCoro::waitFor runs an event loop until the task finishes, so the service's process I/O
        // happens during this call.
        return outcome(QCoro::waitFor(service.recognize(path)));
    }

    static QString outcome(const Result<QString>& text)
    {
        return text.ok() ? text.value() : "failed: " + text.errorMessage();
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
        // With the override gone, the default is the lorimek-ocr beside the running executable.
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
        // "Archive" is side-panel text, so the whole window is read and not just the body lines;
        // the failure message carries the full text.
        for (const char* word : {"Quarterly", "invoice", "Harbour", "Logistics", "Payment", "March",
                                 "2025", "1,284.50", "Archive"})
            QVERIFY2(text.contains(QLatin1String(word)), qPrintable(word + (" in: " + text)));
        QCOMPARE(text, text.trimmed());

        // The helper stays up for the next image.
        const qint64 helper = service.helperProcessId();
        // A positive id means the first request left a helper process running.
        QVERIFY(helper > 0);
        const QString blank = m_dir.filePath("blank.png");
        QImage empty(400, 300, QImage::Format_RGB32);
        empty.fill(Qt::white);
        QVERIFY(empty.save(blank));
        // A blank page gives empty text, not a failure, and the same helper keeps serving.
        QCOMPARE(recognize(service, blank), QString());
        QCOMPARE(service.helperProcessId(), helper);
        // Not an image at all.
        QCOMPARE(recognize(service, request("notes.png", "plain text")), QString());
        QCOMPARE(service.helperProcessId(), helper);
    }

    void helperRunsWithOneThread()
    {
        TesseractOcrService service(binary("ocr_fake_helper"));
        // The fake answers with its OMP_THREAD_LIMIT, so "1" shows that the service starts the
        // helper with that variable set to one.
        QCOMPARE(recognize(service, request("env.png", "env")), QString("1"));
    }

    // Background work: the helper runs at a lower priority than the application.
    void helperYieldsToTheApplication()
    {
        TesseractOcrService service(binary("ocr_fake_helper"));
        QCOMPARE(recognize(service, request("env.png", "env")), QString("1"));
        const qint64 helper = service.helperProcessId();
        QVERIFY(helper > 0);
        // getpriority can legitimately return -1, so errno is cleared first and checked afterwards
        // to tell an error from a real value.
        errno = 0;
        const int own = getpriority(PRIO_PROCESS, 0);
        const int theirs = getpriority(PRIO_PROCESS, id_t(helper));
        QCOMPARE(errno, 0);
        // A larger nice value means a lower priority; 19 is the top of the nice range, so a test
        // already running at 19 can only see the helper match it.
        QVERIFY2(theirs > own || theirs == 19, qPrintable(QString::number(theirs)));
    }

    void missingImageStartsNoHelper()
    {
        TesseractOcrService service(binary("ocr_fake_helper"));
        // A missing image reads as no text rather than as a failure, and id 0 shows that no helper
        // was started for it.
        QCOMPARE(recognize(service, m_dir.filePath("missing.png")), QString());
        QCOMPARE(service.helperProcessId(), 0);
    }

    void answersAreTrimmed()
    {
        TesseractOcrService service(binary("ocr_fake_helper"));
        // The fake returns everything after "echo ", here "\n  first\n\nsecond  \n\n"; trimming
        // drops the outer whitespace but keeps the blank line inside.
        QCOMPARE(recognize(service, request("padded.png", "echo \n  first\n\nsecond  \n\n")),
                 QString("first\n\nsecond"));
    }

    void brokenHelperCostsOneImage_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("reason");
        QTest::newRow("crash") << QByteArray("crash")
                               << "the text recognition helper stopped unexpectedly";
        QTest::newRow("past the time limit")
            << QByteArray("hang") << "text recognition took longer than 0.7 s";
        QTest::newRow("malformed answer")
            << QByteArray("garbage") << "the text recognition helper gave an unreadable answer";
        QTest::newRow("exit without answer")
            << QByteArray("quit") << "the text recognition helper stopped unexpectedly";
    }

    void brokenHelperCostsOneImage()
    {
        QFETCH(QByteArray, command);
        QFETCH(QString, reason);
        // One helper with a 700 ms limit, which appears as "0.7 s" in the timeout reason; every
        // request in this case goes through that single slot.
        TesseractOcrService service(binary("ocr_fake_helper"), 700ms, 1);
        const QString before = recognize(service, request("pid.png", "pid"));
        QVERIFY(before.toLongLong() > 0);

        // A failure, not an image without text: the caller can try again later.
        QCOMPARE(recognize(service, request("bad.png", command)), "failed: " + reason);
        // The very next request succeeds, so the failure costs only the bad image.
        QCOMPARE(recognize(service, request("good.png", "echo hello")), QString("hello"));
        const QString after = recognize(service, request("pid.png", "pid"));
        QVERIFY(after.toLongLong() > 0);
        // A different process id shows that the broken helper was replaced, not reused.
        QVERIFY(after != before); // a fresh helper
    }

    void timeLimitGrowsWithThePixelCount_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qint64>("limitMs");
        // Full HD has 2,073,600 pixels and keeps the 30 s base; 4K and 1920x4320 both have
        // 8,294,400, four times as many, and get four times the limit.
        QTest::newRow("unknown size") << QSize() << qint64(30'000);
        QTest::newRow("small") << QSize(800, 600) << qint64(30'000);
        QTest::newRow("full HD") << QSize(1920, 1080) << qint64(30'000);
        QTest::newRow("4K") << QSize(3840, 2160) << qint64(120'000);
        QTest::newRow("tall 1920x4320") << QSize(1920, 4320) << qint64(120'000);
    }

    void timeLimitGrowsWithThePixelCount()
    {
        QFETCH(QSize, size);
        QFETCH(qint64, limitMs);
        const std::optional<QSize> known = size.isValid() ? std::optional(size) : std::nullopt;
        QCOMPARE(RecognitionTimeLimit::forSize(30s, known).count(), limitMs);

        // A large image that takes longer than the base limit is still read.
        QImage image(size.isValid() ? size : QSize(64, 48), QImage::Format_RGB32);
        image.fill(Qt::white);
        const QString path = m_dir.filePath(QString("sized-%1.png").arg(size.width()));
        QVERIFY(image.save(path));
        QVERIFY(writeFile(path + ".cmd", "slow 900 read"));
        TesseractOcrService service(binary("ocr_fake_helper"), 400ms, 1);
        // With a 400 ms base, the four-fold limit of the 8,294,400-pixel images (1.6 s) outlasts
        // the fake's 900 ms wait, while the other sizes stop at 0.4 s.
        const QString expected = limitMs > 30'000 ? QString("read")
                                                  : QString("failed: text recognition took "
                                                            "longer than 0.4 s");
        QCOMPARE(recognize(service, path), expected);
    }

    void helpersReadSideBySide()
    {
        TesseractOcrService service(binary("ocr_fake_helper"), 30s, 2);
        QCOMPARE(service.parallelism(), 2);
        // Three callers at once: two helpers take the first two, the third waits for one.
        QCoro::Task<Result<QString>> first = service.recognize(request("p1.png", "slow 200 pid"));
        QCoro::Task<Result<QString>> second = service.recognize(request("p2.png", "pid"));
        QCoro::Task<Result<QString>> third = service.recognize(request("p3.png", "pid"));
        QCOMPARE(outcome(QCoro::waitFor(std::move(first))), QString("pid"));
        const QString a = outcome(QCoro::waitFor(std::move(second)));
        const QString b = outcome(QCoro::waitFor(std::move(third)));
        QVERIFY(a.toLongLong() > 0 && b.toLongLong() > 0);
        // Two helpers served the three requests, and both are still running afterwards.
        QCOMPARE(service.runningHelpers(), 2);
        QVERIFY(TesseractOcrService::defaultHelperCount() >= 1);
        QVERIFY(TesseractOcrService::defaultHelperCount() <=
                std::max(1, QThread::idealThreadCount()));
    }

    void concurrentCallersQueue()
    {
        TesseractOcrService service(binary("ocr_fake_helper"), 30s, 1);
        QCoro::Task<Result<QString>> first = service.recognize(request("one.png", "slow 150 one"));
        QCoro::Task<Result<QString>> second = service.recognize(request("two.png", "slow 10 two"));
        QCoro::Task<Result<QString>> third = service.recognize(request("three.png", "echo three"));
        // Awaiting the last request first still yields its own answer, and the earlier tasks keep
        // theirs, whatever the await order.
        QCOMPARE(outcome(QCoro::waitFor(std::move(third))), QString("three"));
        QCOMPARE(outcome(QCoro::waitFor(std::move(first))), QString("one"));
        QCOMPARE(outcome(QCoro::waitFor(std::move(second))), QString("two"));
    }

    void serviceGoneWhileRequestsWait()
    {
        auto service = std::make_unique<TesseractOcrService>(binary("ocr_fake_helper"), 30s, 1);
        QCoro::Task<Result<QString>> reading = service->recognize(request("long.png", "hang"));
        QCoro::Task<Result<QString>> waiting = service->recognize(request("next.png", "echo x"));
        // The pause lets the first request reach the hanging helper while the second stays queued
        // behind it.
        QTest::qWait(100);
        // Destroying the service must resolve both the in-flight task and the queued task with a
        // stop failure, not leave them pending.
        service.reset();
        QCOMPARE(outcome(QCoro::waitFor(std::move(reading))),
                 QString("failed: text recognition was stopped"));
        QCOMPARE(outcome(QCoro::waitFor(std::move(waiting))),
                 QString("failed: text recognition was stopped"));
    }

    void missingHelperFails()
    {
        TesseractOcrService service(m_dir.filePath("no-such-helper"));
        QVERIFY(recognize(service, request("x.png", "echo hi"))
                    .startsWith("failed: the text recognition helper could not be started"));
        // The second attempt fails the same way, so a helper that cannot start never turns into
        // empty text.
        QVERIFY(recognize(service, request("x.png", "echo hi"))
                    .startsWith("failed: the text recognition helper could not be started"));
    }

    void nullEngineHasNoText()
    {
        NullOcrService service;
        // The null service returns empty text even for a file that the fake helper would echo.
        QCOMPARE(recognize(service, request("y.png", "echo hi")), QString());
    }
};

// QPainter text drawing with QFont needs a GUI application object, which QTEST_MAIN creates when
// Qt GUI is linked.
QTEST_MAIN(TestTesseractOcrService)
#include "tst_tesseract_ocr_service.moc"
