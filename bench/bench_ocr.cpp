// Text recognition on generated 1920x1080 screenshots, light and dark: time per image through
// TesseractOcrService (helper process, model loaded once) next to the plain command
// `OMP_THREAD_LIMIT=1 tesseract IMAGE stdout`, and character accuracy
// (1 - edit distance / reference characters, recognised lines paired with drawn ones so that the
// order in which panels are read does not count). Then each image preparation of lorimek-ocr, one
// process per image like the plain command, to show what every step is worth.
//
// Usage: bench_ocr [IMAGES_PER_THEME]   (Release build; needs lorimek-ocr next to it)
#include "services/ocr/tesseract_ocr_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Sample {
    QString name;
    QString path;
    QStringList lines; // the text drawn, one entry per drawn line
    bool dark = false;
};

const QStringList kWords{
    "invoice",  "payment",  "meeting",  "project", "release",  "budget",   "Quarterly", "review",
    "customer", "shipping", "order",    "account", "password", "settings", "network",   "update",
    "Monday",   "Friday",   "October",  "London",  "Berlin",   "Harbour",  "Logistics", "report",
    "draft",    "deadline", "approved", "pending", "total",    "amount",   "balance",   "transfer",
    "server",   "error",    "warning",  "timeout", "deploy",   "branch",   "commit",    "merge",
    "agenda",   "notes",    "summary",  "design",  "mockup",   "feedback", "ticket",    "support"};

// Builds a line of `words` words drawn from kWords, with the first letter upper-cased. After each
// word, one roll of bounded(12) adds a number on 0, an amount such as "412.37 EUR" on 1, or a "#"
// number on 2, so each word has a 1-in-12 chance of each extra. A full stop ends one line in
// three. With words = 3 the result has 3 to 6 tokens.
QString sentence(QRandomGenerator& random, int words)
{
    QStringList parts;
    for (int i = 0; i < words; ++i) {
        // bounded(int(size)) yields 0..size-1, so every index is valid.
        QString word = kWords.at(random.bounded(int(kWords.size())));
        // word is a copy, so upper-casing it never changes kWords.
        if (i == 0)
            word[0] = word[0].toUpper();
        parts.append(word);
        const int extra = random.bounded(12);
        if (extra == 0)
            parts.append(QString::number(random.bounded(10, 9999)));
        else if (extra == 1)
            parts.append(QStringLiteral("%1.%2 EUR")
                             .arg(random.bounded(1, 999))
                             .arg(random.bounded(10, 99)));
        else if (extra == 2)
            parts.append(QStringLiteral("#%1").arg(random.bounded(100, 999)));
    }
    return parts.join(u' ') + (random.bounded(3) == 0 ? "." : "");
}

// A desktop window: title bar with controls, tool bar with buttons, side bar with icons and a
// selected entry, a header, body text in several faces and sizes, a table with grid lines and a
// status bar; the graphics are what page segmentation stumbles over on real screens.
Sample makeScreenshot(const QString& directory, int index, bool dark)
{
    // The seed comes from index and theme, so each run draws the same images and the same text.
    // Light and dark differ, for example index 2 dark gives 1015. Screenshot seeds start at 1000
    // and snip seeds at 5000, and with steps of 7 the two series never share a seed.
    QRandomGenerator random(quint32(1000 + index * 7 + (dark ? 1 : 0)));
    const QColor background = dark ? QColor(30, 31, 34) : QColor(250, 250, 252);
    const QColor panel = dark ? QColor(43, 45, 49) : QColor(236, 238, 242);
    const QColor text = dark ? QColor(219, 222, 225) : QColor(32, 33, 36);
    const QColor muted = dark ? QColor(160, 164, 170) : QColor(95, 99, 104);
    const QColor line = dark ? QColor(70, 73, 79) : QColor(210, 213, 218);
    const QColor accent(49, 110, 230);

    // The layout is a title bar at 0..40, a side bar 280 wide from 40 to 1050 and a status bar at
    // 1050..1080; everything else keeps the background.
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(0, 0, 1920, 40, panel);
    painter.fillRect(0, 40, 280, 1010, panel);
    painter.fillRect(0, 1050, 1920, 30, panel);
    painter.setPen(Qt::NoPen);
    // Three window controls sit at the right of the title bar, at x 1830, 1860 and 1890; the last
    // one is red.
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(i == 2 ? QColor(232, 80, 70) : muted);
        painter.drawEllipse(QPoint(1830 + i * 30, 20), 7, 7);
    }

    Sample sample;
    sample.dark = dark;
    sample.name = QStringLiteral("%1-%2").arg(dark ? "dark" : "light").arg(index);
    // Every piece of text goes through this lambda, so sample.lines holds exactly the drawn lines
    // in drawing order. Shapes painted directly are not recorded, so anything the engine reads
    // from them counts as spurious text.
    const auto draw = [&](const QString& family, int pixelSize, bool bold, const QColor& colour,
                          int x, int y, const QString& words) {
        QFont font(family);
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(x, y, words);
        sample.lines.append(words);
    };

    draw("Inter", 13, true, text, 16, 26, sentence(random, 3));
    // Side bar: an icon per entry, one entry selected. Entries sit between body baselines, as in
    // most layouts, so neither engine is judged on how it orders two columns on one baseline.
    for (int i = 0; i < 14; ++i) {
        // Side bar baselines are 158, 194, … 626. The body baselines below start at 164 with the
        // same 36 px step and shift a further 10 px after the seventh line.
        const int y = 158 + i * 36;
        const bool selected = i == 3;
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            // The highlight spans 20 px above the baseline to 10 px below it, so the selected
            // entry's text sits inside it.
            painter.drawRoundedRect(QRect(8, y - 20, 264, 30), 6, 6);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(selected ? QColor(Qt::white) : muted);
        painter.drawRoundedRect(QRect(20, y - 13, 14, 14), 3, 3);
        draw("Inter", 13, false, selected ? QColor(Qt::white) : muted, 46, y, sentence(random, 2));
    }
    // Tool bar buttons.
    int x = 320;
    // There are three buttons 130 wide with a 16 px gap (x += 146): at x 320, 466 and 612. Only
    // the first is filled with the accent colour and has a white label.
    for (int i = 0; i < 3; ++i) {
        const QString label = sentence(random, 1);
        const bool primary = i == 0;
        painter.setPen(primary ? Qt::NoPen : QPen(line, 1));
        painter.setBrush(primary ? accent : background);
        painter.drawRoundedRect(QRect(x, 52, 130, 30), 6, 6);
        draw("Inter", 13, true, primary ? QColor(Qt::white) : text, x + 16, 72, label);
        x += 146;
    }
    draw("Inter", 18, true, text, 320, 122, sentence(random, 5));
    int y = 164;
    for (int i = 0; i < 14; ++i) {
        const bool mono = i % 7 == 6;
        draw(mono ? "DejaVu Sans Mono" : (i % 2 ? "DejaVu Sans" : "Inter"), i % 3 ? 14 : 12, false,
             text, 320, y, sentence(random, 6 + random.bounded(6)));
        // After the seventh body line comes a rule 14 px below its baseline, plus 10 px of extra
        // space so the next line clears it.
        if (i == 6) {
            painter.setPen(QPen(line, 1));
            painter.drawLine(320, y + 14, 1880, y + 14);
            y += 10;
        }
        y += 36;
    }
    // A table with grid lines.
    const int tableTop = y;
    // After 14 body lines y is 164 + 14·36 + 10 = 678. The table has six horizontal rules 34 apart
    // (678..848) and four verticals at x 320, 680, 1040 and 1400.
    painter.setPen(QPen(line, 1));
    for (int row = 0; row <= 5; ++row)
        painter.drawLine(320, tableTop + row * 34, 1400, tableTop + row * 34);
    for (int column = 0; column <= 3; ++column)
        painter.drawLine(320 + column * 360, tableTop, 320 + column * 360, tableTop + 5 * 34);
    // The header row is bold and muted, with one word per cell; the four rows below have two words
    // per cell. Text sits 12 px right of the cell's left line, with its baseline 22 px below the
    // row's top line.
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 3; ++column) {
            draw("Inter", 13, row == 0, row == 0 ? muted : text, 332 + column * 360,
                 tableTop + row * 34 + 22, sentence(random, row == 0 ? 1 : 2));
        }
    }
    // The status bar text has its baseline at 1070, 11 px high, in the muted colour.
    draw("Inter", 11, false, muted, 16, 1070, sentence(random, 4));
    // end() finishes painting on the image before it is saved.
    painter.end();

    sample.path = QDir(directory).filePath(sample.name + ".png");
    image.save(sample.path);
    return sample;
}

// A small snip of a window: a few lines of small text, where doubling the image is cheap.
Sample makeSnip(const QString& directory, int index, bool dark)
{
    // The snip series uses its own seed base, so its text does not repeat any screenshot's text.
    QRandomGenerator random(quint32(5000 + index * 7 + (dark ? 1 : 0)));
    // Six 12 px lines sit at baselines 30, 68, … 220, inside 260 px of height.
    QImage image(720, 260, QImage::Format_RGB32);
    image.fill(dark ? QColor(30, 31, 34) : QColor(250, 250, 252));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The font alternates with index: even indexes use Inter, odd ones DejaVu Sans.
    QFont font(index % 2 ? "DejaVu Sans" : "Inter");
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(dark ? QColor(219, 222, 225) : QColor(32, 33, 36));
    Sample sample;
    sample.dark = dark;
    sample.name = QStringLiteral("snip-%1-%2").arg(dark ? "dark" : "light").arg(index);
    for (int i = 0; i < 6; ++i) {
        const QString line = sentence(random, 5 + random.bounded(4));
        painter.drawText(14, 30 + i * 38, line);
        sample.lines.append(line);
    }
    painter.end();
    sample.path = QDir(directory).filePath(sample.name + ".png");
    image.save(sample.path);
    return sample;
}

// simplified() trims the ends and collapses inner whitespace runs to one space. Lines that end up
// empty are dropped, so blank lines in the recognised text count neither as lines nor as errors.
QStringList cleanLines(const QStringList& lines)
{
    QStringList kept;
    for (const QString& line : lines) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            kept.append(simple);
    }
    return kept;
}

// Levenshtein distance computed with two rolling rows: time grows with |a|·|b| and memory with
// |b|. Insert, delete and substitute each cost 1. For example, "order" against "0rder" gives 1.
int editDistance(const QString& a, const QString& b)
{
    std::vector<int> previous(b.size() + 1), current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        // After the swap, previous holds row i. So after the last row, previous[b.size()] is the
        // answer. If a is empty the loop never runs and the result is b.size().
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// Recognised lines are paired with drawn lines, closest pairs first, so that the order in which
// panels are read does not count; a drawn line left without a partner counts as wholly missed,
// a recognised line without one as wholly spurious.
double accuracy(const Sample& sample, const QString& recognised)
{
    const QStringList reference = cleanLines(sample.lines);
    const QStringList got = cleanLines(recognised.split(u'\n'));
    struct Pair {
        double score;
        int distance;
        qsizetype ref;
        qsizetype out;
    };
    std::vector<Pair> pairs;
    for (qsizetype i = 0; i < reference.size(); ++i) {
        for (qsizetype j = 0; j < got.size(); ++j) {
            const int distance = editDistance(reference[i], got[j]);
            // A pair is kept only if it costs less than missing the reference line outright. For
            // example, "Order #123" (10 characters) against "Ordr #123" has distance 1 and is kept
            // with score 0.1.
            if (distance < reference[i].size())
                pairs.push_back({double(distance) / double(reference[i].size()), distance, i, j});
        }
    }
    // Sorting by distance relative to reference length lets the closest matches claim partners
    // first; the pairing is greedy, not optimal. std::sort is not stable, so the order among equal
    // scores is unspecified.
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& a, const Pair& b) { return a.score < b.score; });
    std::vector<bool> refUsed(reference.size()), outUsed(got.size());
    qint64 errors = 0;
    qint64 characters = 0;
    for (const Pair& pair : pairs) {
        if (refUsed[pair.ref] || outUsed[pair.out])
            continue;
        // Marking both sides means each drawn line and each recognised line takes part in at most
        // one pair.
        refUsed[pair.ref] = outUsed[pair.out] = true;
        errors += pair.distance;
    }
    for (qsizetype i = 0; i < reference.size(); ++i) {
        characters += reference[i].size();
        if (!refUsed[i])
            errors += reference[i].size();
    }
    for (qsizetype j = 0; j < got.size(); ++j) {
        if (!outUsed[j])
            errors += got[j].size();
    }
    // Spurious lines can push errors past the reference character count, hence the floor at 0. For
    // example, 100 reference characters, matched pairs costing 3, one missed line of 20 and one
    // spurious line of 5 give 1 − 28/100 = 0.72.
    return std::max(0.0, 1.0 - double(errors) / double(characters));
}

struct Run {
    double seconds = 0;
    QString text;
};

// Runs one process and times it from start to exit, so process start and model load are included.
// The child always gets OMP_THREAD_LIMIT=1, whichever program runs. stderr is discarded, and the
// wait is capped at 120 s before stdout is read.
Run runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMP_THREAD_LIMIT", "1");
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(120'000);
    Run run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.text = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

// Takes values by value, so sorting leaves the caller's vector untouched. Empty input gives 0. {3,
// 1, 2, 4} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Collects one time per image for all images, and accuracy split by theme according to
// Sample::dark.
struct Totals {
    std::vector<double> seconds;
    std::vector<double> light;
    std::vector<double> dark;
    void add(const Sample& sample, const Run& run)
    {
        seconds.push_back(run.seconds);
        (sample.dark ? dark : light).push_back(accuracy(sample, run.text));
    }
    // An empty list gives 0 instead of dividing by zero.
    static double mean(const std::vector<double>& values)
    {
        double sum = 0;
        for (double v : values)
            sum += v;
        return values.empty() ? 0 : sum / double(values.size());
    }
};

} // namespace

int main(int argc, char* argv[])
{
    // Defaults to the offscreen platform so the benchmark runs without a display. QGuiApplication
    // is needed for QPainter to draw text with fonts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // atoi yields 0 for non-numeric text, and std::max lifts 0 or negative values to 1 image per
    // theme.
    const int perTheme = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString helper = QDir(QCoreApplication::applicationDirPath()).filePath("lorimek-ocr");

    QTemporaryDir directory;
    // BENCH_OCR_KEEP=DIR keeps the generated images and their reference text for inspection.
    const QString keep = qEnvironmentVariable("BENCH_OCR_KEEP");
    // With BENCH_OCR_KEEP set, the temporary directory also stays on disk. Each image is copied to
    // the given directory with a .txt file holding its drawn lines, one per line.
    if (!keep.isEmpty())
        directory.setAutoRemove(false);
    std::vector<Sample> samples;
    for (int i = 0; i < perTheme; ++i) {
        samples.push_back(makeScreenshot(directory.path(), i, false));
        samples.push_back(makeScreenshot(directory.path(), i, true));
    }
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        for (const Sample& sample : samples) {
            QFile::copy(sample.path, QDir(keep).filePath(sample.name + ".png"));
            QFile reference(QDir(keep).filePath(sample.name + ".txt"));
            if (reference.open(QIODevice::WriteOnly))
                reference.write(sample.lines.join(u'\n').toUtf8() + '\n');
        }
    }
    std::printf("%d generated 1920x1080 screenshots (%d light, %d dark)\n\n", int(samples.size()),
                perTheme, perTheme);

    std::printf("%-10s %12s %10s %14s %10s\n", "image", "service s", "accuracy", "tesseract s",
                "accuracy");
    TesseractOcrService service(helper);
    {
        // Start the helper and load the model before timing, as a running application has.
        QElapsedTimer warm;
        warm.start();
        // This call's result is discarded. It uses the first image, which is recognised again in
        // the timed loop.
        QCoro::waitFor(service.recognize(samples.front().path));
        std::printf("(first call, helper start and model load included: %.2f s)\n",
                    warm.nsecsElapsed() / 1e9);
    }
    Totals ours;
    Totals plain;
    for (const Sample& sample : samples) {
        QElapsedTimer timer;
        timer.start();
        Run mine;
        // A failed recognition is scored as empty text, so all its reference characters count as
        // missed.
        const Result<QString> text = QCoro::waitFor(service.recognize(sample.path));
        mine.text = text.ok() ? text.value() : QString();
        mine.seconds = timer.nsecsElapsed() / 1e9;
        // The plain command runs right after the service on the same image. runProgram gives it
        // OMP_THREAD_LIMIT=1.
        const Run theirs = runProgram("tesseract", {sample.path, "stdout"});
        ours.add(sample, mine);
        plain.add(sample, theirs);
        std::printf("%-10s %12.2f %9.1f%% %14.2f %9.1f%%\n", qPrintable(sample.name), mine.seconds,
                    100 * accuracy(sample, mine.text), theirs.seconds,
                    100 * accuracy(sample, theirs.text));
    }
    // Both medians cover the same images. The 1.2 target is only printed; it never changes the
    // exit status.
    const double ratio = median(ours.seconds) / median(plain.seconds);
    std::printf(
        "\nmedian time: service %.2f s, plain tesseract %.2f s, ratio %.2f (target <= 1.2)\n",
        median(ours.seconds), median(plain.seconds), ratio);
    std::printf("accuracy light: service %.1f%%, plain %.1f%%; dark: service %.1f%%, plain %.1f%% "
                "(target >= 98%%)\n",
                100 * Totals::mean(ours.light), 100 * Totals::mean(plain.light),
                100 * Totals::mean(ours.dark), 100 * Totals::mean(plain.dark));

    // Dropping words Tesseract rates as very unlikely must not cost real text.
    std::printf("\nWord-confidence threshold (one lorimek-ocr process per image)\n");
    std::printf("%-32s %10s %10s %10s\n", "threshold", "median s", "light", "dark");
    // Each threshold runs one helper process per image, so these times include start and model
    // load, unlike the service column above.
    for (const QString& threshold : {QString("0"), QString("20"), QString("30"), QString("40"),
                                     QString("50"), QString("60"), QString("70")}) {
        Totals totals;
        for (const Sample& sample : samples)
            totals.add(sample, runProgram(helper, {"--min-confidence", threshold, sample.path}));
        std::printf("%-32s %10.2f %9.1f%% %9.1f%%\n", qPrintable(threshold), median(totals.seconds),
                    100 * Totals::mean(totals.light), 100 * Totals::mean(totals.dark));
    }

    // Setting BENCH_OCR_QUICK, even to an empty value, ends the run after the threshold sweep.
    if (qEnvironmentVariableIsSet("BENCH_OCR_QUICK"))
        return 0;
    std::printf("\nPreparation steps (one lorimek-ocr process per image, model load included)\n");
    std::printf("%-32s %10s %10s %10s\n", "steps", "median s", "light", "dark");
    // Each entry is passed whole as the --steps argument to a fresh helper process per image.
    const QStringList variants{"psm3",
                               "grey,invert,psm3",
                               "psm11",
                               "grey,psm11",
                               "grey,invert,psm11",
                               "grey,invert,sauvola,psm11",
                               "grey,invert,upscale=1.5,psm11",
                               "grey,invert,upscale=1.5,sauvola,psm11",
                               "grey,invert,upscale,psm11",
                               "grey,invert,upscale-small,upscale=1.5,sauvola,psm11"};
    for (const QString& steps : variants) {
        Totals totals;
        for (const Sample& sample : samples)
            totals.add(sample, runProgram(helper, {"--steps", steps, sample.path}));
        std::printf("%-32s %10.2f %9.1f%% %9.1f%%\n", qPrintable(steps), median(totals.seconds),
                    100 * Totals::mean(totals.light), 100 * Totals::mean(totals.dark));
    }

    std::printf("\nSmall snips (720x260, 12 px text): scaling small images 3x\n");
    // Snips are written to the same temporary directory, perTheme of each theme, so it holds twice
    // perTheme snips in all.
    std::vector<Sample> snips;
    for (int i = 0; i < perTheme; ++i) {
        snips.push_back(makeSnip(directory.path(), i, false));
        snips.push_back(makeSnip(directory.path(), i, true));
    }
    // Only two step lists are compared here; the second one adds upscale-small in front of the
    // first.
    for (const QString& steps : {QString("grey,invert,upscale=1.5,sauvola,psm11"),
                                 QString("grey,invert,upscale-small,upscale=1.5,sauvola,psm11")}) {
        Totals totals;
        for (const Sample& sample : snips)
            totals.add(sample, runProgram(helper, {"--steps", steps, sample.path}));
        std::printf("%-32s %10.2f %9.1f%% %9.1f%%\n", qPrintable(steps), median(totals.seconds),
                    100 * Totals::mean(totals.light), 100 * Totals::mean(totals.dark));
    }
    // The plain command on the snips is the baseline for the two step lists above.
    Totals plainSnips;
    for (const Sample& sample : snips)
        plainSnips.add(sample, runProgram("tesseract", {sample.path, "stdout"}));
    std::printf("%-32s %10.2f %9.1f%% %9.1f%%\n", "plain tesseract", median(plainSnips.seconds),
                100 * Totals::mean(plainSnips.light), 100 * Totals::mean(plainSnips.dark));
    return 0;
}
