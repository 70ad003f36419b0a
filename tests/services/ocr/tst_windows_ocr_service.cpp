/*
 * Tests the PowerShell-based OCR service against ocr_fake_powershell. Each case builds a
 * WindowsOcrService with a support folder and the fake program, chooses the fake's behaviour
 * through LORIMEK_FAKE_OCR_MODE, and reads back the arguments the fake recorded through
 * LORIMEK_FAKE_OCR_RECORD. The service writes lorimek_ocr.ps1 into the support folder and passes
 * its path after -File. The fake fails when that script is absent, which shows whether the script
 * was written, and a missing record after a call means no process was started.
 */
#include "services/ocr/windows_ocr_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

using namespace std::chrono_literals;

namespace {

// The recognition script, line by line.
const char* const kExpectedScript[] = {
    "param([Parameter(Mandatory=$true)][string]$ImagePath)",
    "$ErrorActionPreference = 'Stop'",
    "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8",
    "",
    "Add-Type -AssemblyName System.Runtime.WindowsRuntime",
    "$asTaskGeneric = ([System.WindowsRuntimeSystemExtensions].GetMethods() | Where-Object {",
    "  $_.Name -eq 'AsTask' -and $_.GetParameters().Count -eq 1 -and",
    "  $_.GetParameters()[0].ParameterType.Name -eq 'IAsyncOperation`1'",
    "})[0]",
    "",
    "function Await($WinRtTask, $ResultType) {",
    "  $asTask = $asTaskGeneric.MakeGenericMethod($ResultType)",
    "  $netTask = $asTask.Invoke($null, @($WinRtTask))",
    "  $netTask.Wait(-1) | Out-Null",
    "  $netTask.Result",
    "}",
    "",
    "[Windows.Storage.StorageFile, Windows.Storage, ContentType=WindowsRuntime] | Out-Null",
    "[Windows.Media.Ocr.OcrEngine, Windows.Foundation, ContentType=WindowsRuntime] | Out-Null",
    "[Windows.Graphics.Imaging.BitmapDecoder, Windows.Graphics.Imaging, "
    "ContentType=WindowsRuntime] | Out-Null",
    "",
    "$file    = Await ([Windows.Storage.StorageFile]::GetFileFromPathAsync($ImagePath)) "
    "([Windows.Storage.StorageFile])",
    "$stream  = Await ($file.OpenAsync([Windows.Storage.FileAccessMode]::Read)) "
    "([Windows.Storage.Streams.IRandomAccessStream])",
    "$decoder = Await ([Windows.Graphics.Imaging.BitmapDecoder]::CreateAsync($stream)) "
    "([Windows.Graphics.Imaging.BitmapDecoder])",
    "$bitmap  = Await ($decoder.GetSoftwareBitmapAsync()) "
    "([Windows.Graphics.Imaging.SoftwareBitmap])",
    "",
    "$engine = [Windows.Media.Ocr.OcrEngine]::TryCreateFromUserProfileLanguages()",
    "if ($null -eq $engine) { $engine = "
    "[Windows.Media.Ocr.OcrEngine]::TryCreateFromLanguage([Windows.Globalization.Language]::new('"
    "en-US')) }",
    "if ($null -eq $engine) { exit 2 }",
    "",
    "$result = Await ($engine.RecognizeAsync($bitmap)) ([Windows.Media.Ocr.OcrResult])",
    "foreach ($line in $result.Lines) { [Console]::WriteLine($line.Text) }",
};

QString fakePowerShell()
{
    return qEnvironmentVariable("LORIMEK_BIN_DIR") + "/ocr_fake_powershell";
}

QStringList recordedArguments(const QString& record)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    const QList<QByteArray> parts = file.readAll().split('\0');
    // Every argument is written with a trailing NUL, so "a\0b\0" splits into a, b and an empty
    // last part, which the loop leaves out.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) // the last part follows the final NUL
        arguments.append(QString::fromUtf8(parts[i]));
    return arguments;
}

bool writeFile(const QString& path, const QByteArray& bytes = "image")
{
    // Parent folders are created first, so images in nested Unicode folders and a stale script
    // under support/ can be written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestWindowsOcrService : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_record;

    // The text, or "failed: " and the reason.
    QString recognize(WindowsOcrService& service, const QString& image, const char* mode)
    {
        // The mode is set before every call because the fake reads it at each launch; the old
        // record is removed so that its absence afterwards means nothing ran.
        qputenv("LORIMEK_FAKE_OCR_MODE", mode);
        QFile::remove(m_record);
        const Result<QString> text = QCoro::waitFor(service.recognize(image));
        return text.ok() ? text.value() : "failed: " + text.errorMessage();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(fakePowerShell()).isExecutable());
        m_record = m_dir.filePath("arguments.bin");
        qputenv("LORIMEK_FAKE_OCR_RECORD", QFile::encodeName(m_record));
    }

    void writesScriptAndPassesNineArguments()
    {
        QTemporaryDir dir;
        const QString support = dir.filePath("support/Lorimek");
        // Spaces and non-ASCII characters in the folder and file name must reach the program
        // intact, as one argument.
        const QString image =
            dir.filePath("my shots \u00fc/\u00dcn\u00efcode shot 1 \u5c4f\u5e55.png");
        QVERIFY(writeFile(image));
        WindowsOcrService service(support, fakePowerShell());

        // The fake prints blank and whitespace lines in CRLF around the text; the service trims
        // the outer ones, keeps the inner blank line and decodes the bytes as UTF-8.
        QCOMPARE(recognize(service, image, "lines"),
                 QString::fromUtf8("First line\r\n\r\nSecond line \xC3\xA9"));

        const QString script = support + "/lorimek_ocr.ps1";
        QCOMPARE(recordedArguments(m_record),
                 (QStringList{"-STA", "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                              "-File", script, "-ImagePath", image}));

        QFile file(script);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QByteArray expected;
        for (const char* line : kExpectedScript)
            expected += QByteArray(line) + '\n';
        QCOMPARE(written, expected);
        // The script must be plain UTF-8 without a byte-order mark and with LF line ends only;
        // adjacent literals in kExpectedScript join into one line per element, giving 32 lines.
        QVERIFY(!written.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!written.contains('\r'));
        QCOMPARE(written.count('\n'), 32);
    }

    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no text") << QByteArray("empty") << QString();
        // Failures of the script itself would repeat with every try: the image has no text.
        QTest::newRow("no recognition language") << QByteArray("exit2") << QString();
        QTest::newRow("past the time limit")
            << QByteArray("sleep") << "failed: text recognition took longer than 0.5 s";
        // A crash names the program path in the reason.
        QTest::newRow("crashed") << QByteArray("crash")
                                 << "failed: " + fakePowerShell() + " stopped unexpectedly";
    }

    void outcomes()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString image = dir.filePath("shot.png");
        QVERIFY(writeFile(image));
        WindowsOcrService service(dir.filePath("support"), fakePowerShell(), 500ms);
        QCOMPARE(recognize(service, image, mode.constData()), expected);
        // Nine recorded arguments show that the program was launched even where the outcome is
        // empty text.
        QCOMPARE(recordedArguments(m_record).size(), 9); // it did run
    }

    void missingImageStartsNothing()
    {
        QTemporaryDir dir;
        WindowsOcrService service(dir.filePath("support"), fakePowerShell());
        QCOMPARE(recognize(service, dir.filePath("missing.png"), "lines"), QString());
        // For a missing image, neither the program nor the script writer runs.
        QVERIFY(!QFile::exists(m_record));
        QVERIFY(!QFile::exists(dir.filePath("support/lorimek_ocr.ps1")));
    }

    void scriptIsWrittenOncePerRun()
    {
        QTemporaryDir dir;
        const QString image = dir.filePath("shot.png");
        QVERIFY(writeFile(image));
        const QString script = dir.filePath("support/lorimek_ocr.ps1");
        // A stale script with CRLF text is already present, and the first recognition must replace
        // it with scriptText().
        QVERIFY(writeFile(script, "stale text from an older version\r\n"));
        WindowsOcrService service(dir.filePath("support"), fakePowerShell());

        QVERIFY(!recognize(service, image, "lines").isEmpty());
        QFile file(script);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), WindowsOcrService::scriptText());
        file.close();

        // Deleted while running: not written again, so recognition fails until the next run.
        QVERIFY(QFile::remove(script));
        // With the script gone, the fake exits with 1, which reads as no text rather than as a
        // failure.
        QCOMPARE(recognize(service, image, "lines"), QString());
        QVERIFY(!QFile::exists(script));
        // Index 6, right after -File, is still the script path, so the service ran without writing
        // the script again.
        QCOMPARE(recordedArguments(m_record).value(6), script);

        WindowsOcrService nextRun(dir.filePath("support"), fakePowerShell());
        // A new service instance writes the script again, so recognition works once more.
        QVERIFY(!recognize(nextRun, image, "lines").isEmpty());
    }

    void unwritableScriptIsTriedAgain()
    {
        QTemporaryDir dir;
        const QString image = dir.filePath("shot.png");
        QVERIFY(writeFile(image));
        const QString support = dir.filePath("support");
        // A plain file at the support path keeps the folder from being created.
        QVERIFY(writeFile(support, "a file where the folder should be"));
        WindowsOcrService service(support, fakePowerShell());
        QCOMPARE(recognize(service, image, "lines"),
                 QString("failed: the recognition script could not be written"));
        QVERIFY(!QFile::exists(m_record));

        QVERIFY(QFile::remove(support));
        // Once the file is gone, the same instance writes the script and succeeds, so a failed
        // write is not remembered.
        QVERIFY(!recognize(service, image, "lines").isEmpty());
    }

    void missingProgramFails()
    {
        QTemporaryDir dir;
        const QString image = dir.filePath("shot.png");
        QVERIFY(writeFile(image));
        WindowsOcrService service(dir.filePath("support"), dir.filePath("no-such-program"));
        // Only the start of the reason is checked: the configured program path followed by "could
        // not be started".
        QVERIFY(recognize(service, image, "lines")
                    .startsWith("failed: " + dir.filePath("no-such-program") +
                                " could not be started"));
    }
};

// No GUI types are used here, so a core application object is enough.
QTEST_GUILESS_MAIN(TestWindowsOcrService)
#include "tst_windows_ocr_service.moc"
