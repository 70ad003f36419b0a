// lorimek-ocr: reads the text in images with Tesseract, the English model loaded once.
//
// Served over standard input and output, one request at a time. Each message, in both
// directions, is a decimal byte count, a line feed, and that many bytes of UTF-8:
//   request:  the image path
//   answer:   the recognised text (empty when the image has no text or cannot be read), without
//             the words Tesseract itself rates as very unlikely (see recognised_words.h)
// The helper ends when its input ends or a request is malformed.
//
// `lorimek-ocr [--steps LIST] [--set VARIABLE=VALUE]... [--min-confidence N] [--words] IMAGE...`
// prints the text of each image instead (for measuring preparations and engine settings);
// --words prints every recognised word with its confidence and whether the dictionary holds it.
#include "recognised_words.h"
#include "screen_text_preparation.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStringList>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

constexpr qint64 kMaxPixels = 100'000'000;
constexpr qint64 kMaxPathBytes = 64 * 1024;
// Words Tesseract rates below this (0-100) are mostly icons and glyphs read as letters. Measured
// on the manual-screenshot benchmark (a fifth of its words dropped, one query word lost, MRR up
// from 0.510 to 0.521) and on bench_ocr's generated screens (character accuracy unchanged).
constexpr float kMinWordConfidence = 50;

class Recognizer {
public:
    bool init(const QList<QPair<QByteArray, QByteArray>>& variables)
    {
        if (m_api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
            return false;
        m_api.SetVariable("debug_file", "/dev/null");
        for (const auto& [name, value] : variables) {
            if (!m_api.SetVariable(name.constData(), value.constData()))
                return false;
        }
        return true;
    }

    enum class Output { Text, Words };

    QByteArray recognize(const QString& path, const PreparationSteps& steps,
                         float minConfidence = kMinWordConfidence, Output output = Output::Text)
    {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // A small file can declare a huge canvas: refuse it before decoding.
        if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels)
            return {};
        const QImage image = reader.read();
        if (image.isNull() || qint64(image.width()) * image.height() > kMaxPixels)
            return {};
        const QImage prepared = prepareScreenText(image, steps);
        if (steps.thresholdingMethod >= 0) {
            m_api.SetVariable("thresholding_method",
                              std::to_string(steps.thresholdingMethod).c_str());
        }
        const QByteArray text = read(prepared, steps.pageSegmentationMode, output, minConfidence);
        if (output == Output::Words)
            return text;
        return addMissingLines(text, secondReading(image, prepared, steps, minConfidence));
    }

private:
    // The text of the second reading (see PreparationSteps), empty when there is none.
    QByteArray secondReading(const QImage& image, const QImage& prepared,
                             const PreparationSteps& steps, float minConfidence)
    {
        const bool small = qint64(image.width()) * image.height() <= smallImagePixels;
        QByteArray text;
        if (small && steps.secondPassInverted) {
            QImage inverted = prepared;
            inverted.invertPixels();
            text = read(inverted, steps.pageSegmentationMode, Output::Text, minConfidence);
        }
        if (!steps.secondPassDarkRegions)
            return text;
        // Tiles of about 8 pixels of the original image: a few to a line of interface text.
        const int tile = qMax(4, qRound(8.0 * prepared.width() / image.width()));
        const QImage regions = darkRegionsInverted(prepared, tile);
        if (regions.isNull())
            return text;
        // The whole image inverted leaves a coloured selection mid-grey; its regions read apart
        // bring the selected item too.
        return addMissingLines(
            text, read(regions, steps.pageSegmentationMode, Output::Text, minConfidence));
    }

    QByteArray read(const QImage& prepared, int pageSegmentationMode, Output output,
                    float minConfidence)
    {
        const int bytesPerPixel = prepared.format() == QImage::Format_Grayscale8 ? 1 : 4;
        m_api.SetPageSegMode(tesseract::PageSegMode(pageSegmentationMode));
        m_api.SetImage(prepared.constBits(), prepared.width(), prepared.height(), bytesPerPixel,
                       int(prepared.bytesPerLine()));
        QByteArray text;
        if (output == Output::Words) {
            text = wordTable();
        } else if (minConfidence > 0) {
            text = layOutWords(words(), minConfidence);
        } else {
            std::unique_ptr<char[]> whole(m_api.GetUTF8Text());
            text = whole ? QByteArray(whole.get()) : QByteArray();
        }
        m_api.Clear();
        return text;
    }

    QList<RecognisedWord> words()
    {
        QList<RecognisedWord> result;
        if (m_api.Recognize(nullptr) != 0)
            return result;
        std::unique_ptr<tesseract::ResultIterator> it(m_api.GetIterator());
        if (!it)
            return result;
        do {
            if (it->Empty(tesseract::RIL_WORD))
                continue;
            std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
            RecognisedWord recognised;
            recognised.text = word ? QByteArray(word.get()) : QByteArray();
            recognised.confidence = it->Confidence(tesseract::RIL_WORD);
            recognised.inDictionary = word && m_api.IsValidWord(word.get()) != 0;
            recognised.endsLine =
                it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD);
            recognised.endsBlock = it->IsAtFinalElement(tesseract::RIL_BLOCK, tesseract::RIL_WORD);
            result.append(recognised);
        } while (it->Next(tesseract::RIL_WORD));
        return result;
    }

    // One word a line: confidence, whether the dictionary holds it, the word.
    QByteArray wordTable()
    {
        QByteArray table;
        for (const RecognisedWord& word : words()) {
            table += QByteArray::number(word.confidence, 'f', 1) + '\t' +
                     (word.inDictionary ? "1" : "0") + '\t' + word.text +
                     (word.endsLine ? "\t<line>" : "") + '\n';
        }
        return table;
    }

    tesseract::TessBaseAPI m_api;
};

std::optional<QByteArray> readMessage(FILE* in)
{
    qint64 length = 0;
    int digits = 0;
    for (;;) {
        const int c = std::fgetc(in);
        if (c == '\n' && digits > 0)
            break;
        if (c < '0' || c > '9' || ++digits > 10)
            return std::nullopt;
        length = length * 10 + (c - '0');
    }
    if (length > kMaxPathBytes)
        return std::nullopt;
    QByteArray body(length, Qt::Uninitialized);
    if (length > 0 && std::fread(body.data(), 1, size_t(length), in) != size_t(length))
        return std::nullopt;
    return body;
}

bool writeMessage(FILE* out, const QByteArray& body)
{
    const QByteArray header = QByteArray::number(body.size()) + '\n';
    return std::fwrite(header.constData(), 1, size_t(header.size()), out) ==
               size_t(header.size()) &&
           std::fwrite(body.constData(), 1, size_t(body.size()), out) == size_t(body.size()) &&
           std::fflush(out) == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Keep answers on a private copy of standard output, so that anything a library prints
    // cannot corrupt them.
    const int answerFd = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    FILE* answers = answerFd >= 0 ? ::fdopen(answerFd, "wb") : nullptr;
    if (!answers)
        return 1;

    QCoreApplication app(argc, argv); // image format plugins are found through it
    QImageReader::setAllocationLimit(int(kMaxPixels * 4 / (1024 * 1024)) + 16);

    PreparationSteps steps;
    QList<QPair<QByteArray, QByteArray>> variables; // --set NAME=VALUE, for measurements
    float minConfidence = kMinWordConfidence;
    Recognizer::Output output = Recognizer::Output::Text;
    QStringList images;
    const QStringList arguments = app.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--steps" && i + 1 < arguments.size()) {
            if (!parsePreparationSteps(arguments[++i], steps)) {
                std::fprintf(stderr, "lorimek-ocr: unknown preparation step\n");
                return 2;
            }
        } else if (arguments[i] == "--min-confidence" && i + 1 < arguments.size()) {
            bool ok = false;
            minConfidence = arguments[++i].toFloat(&ok);
            if (!ok)
                return 2;
        } else if (arguments[i] == "--words") {
            output = Recognizer::Output::Words;
        } else if (arguments[i] == "--set" && i + 1 < arguments.size()) {
            const QByteArray assignment = arguments[++i].toUtf8();
            const qsizetype equals = assignment.indexOf('=');
            if (equals <= 0)
                return 2;
            variables.append({assignment.left(equals), assignment.mid(equals + 1)});
        } else {
            images.append(arguments[i]);
        }
    }

    Recognizer recognizer;
    if (!recognizer.init(variables)) {
        std::fprintf(stderr, "lorimek-ocr: the English model could not be loaded\n");
        return 1;
    }

    if (!images.isEmpty()) {
        for (const QString& image : images) {
            const QByteArray text = recognizer.recognize(image, steps, minConfidence, output);
            std::fwrite(text.constData(), 1, size_t(text.size()), answers);
        }
        std::fflush(answers);
        return 0;
    }

    while (const std::optional<QByteArray> request = readMessage(stdin)) {
        const QString path = QString::fromUtf8(*request);
        if (!writeMessage(answers, recognizer.recognize(path, steps, minConfidence)))
            return 1;
    }
    return 0;
}
