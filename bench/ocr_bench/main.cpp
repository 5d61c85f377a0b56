// ocr_bench: times the recognition service with its warm engine on PNG images and prints
// one JSON object per image and line: {"image": path, "ms": milliseconds, "text": text}.
//
//   ocr_bench [options] [image.png ...]
//
// Without images it renders its own set (English, Chinese and mixed lines at 10 to 32 px
// on light and dark backgrounds, and an 800x400 region of a few lines), runs the tesseract
// command-line program on the same files, and adds to each line the character error rate
// ("cer", against the rendered text), the program's time and text and error rate
// ("cli_ms", "cli_text", "cli_cer"). A summary goes to standard error.
//
// Options:
//   --repeat N   time each image N times and report the median (default 3)
//   --no-cli     skip the command-line program
//   --keep DIR   write the rendered images to DIR instead of a temporary folder
//   --sweep      also read every rendered image at fixed enlargements (1x to 4x) and
//                print their error rates: the measurement behind the automatic upscaling
//   --smoke      one small rendered image, once, no command-line program

#include "Capture/OCRImagePreparation.h"
#include "Capture/OCRResultAssembly.h"
#include "Capture/VisionOCRService.h"
#include "Platform/TextRecognitionModule.h"
#include "support/AwaitTask.h"
#include "support/RenderedText.h"
#include "support/Waits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

using namespace vellomark;

namespace {

struct BenchImage {
    QString path;
    QImage image;
    // Rendered images only.
    std::optional<QString> truth;
    int pixelSize = 0;
    QString script;
    bool dark = false;
};

struct Measurement {
    double ms = 0;
    QString text;
};

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values) {
        sum += v;
    }
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

void printLine(const QJsonObject& object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

const std::map<QString, QStringList>& sampleLines()
{
    static const std::map<QString, QStringList> lines{
        {QStringLiteral("english"),
         {QStringLiteral("Review the pull request before Friday at 5 PM"),
          QStringLiteral("Call Alex about invoice #4821 and the refund"),
          QStringLiteral("Buy milk, eggs and coffee on the way home"),
          QStringLiteral("Renew the passport before 12 March 2026"),
          QStringLiteral("Dentist appointment moved to Tuesday, 9:15 AM"),
          QStringLiteral("Send the slides to jamie.lee@example.org")}},
        {QStringLiteral("chinese"),
         {QStringLiteral("明天下午三点和设计团队开会"), QStringLiteral("周五之前提交季度报告给财务部"),
          QStringLiteral("记得给妈妈打电话问候生日快乐"), QStringLiteral("下周二上午去银行办理业务"),
          QStringLiteral("整理会议纪要并发给所有参会人"), QStringLiteral("月底前续签房屋租赁合同")}},
        {QStringLiteral("mixed"),
         {QStringLiteral("Submit the Q3 report 提交季度报告 by Friday"),
          QStringLiteral("下午 4:30 Zoom 会议 with Lina 讨论预算"),
          QStringLiteral("Review PR #128 并回复所有评论"),
          QStringLiteral("周三 10:00 和 Product 团队对齐 roadmap"),
          QStringLiteral("预订 3 月 18 日去上海的 flight"),
          QStringLiteral("Update the README 文档和安装说明")}},
    };
    return lines;
}

std::vector<BenchImage> renderSet(const QString& folder, bool smoke)
{
    std::vector<BenchImage> images;
    const auto add = [&](const QString& name, const test::TextImageSpec& spec, const QString& script) {
        const auto rendered = test::renderTextImage(spec);
        BenchImage image{QDir(folder).filePath(name + QStringLiteral(".png")),
                         rendered.image,
                         rendered.text,
                         spec.pixelSize,
                         script,
                         spec.dark};
        image.image.save(image.path);
        images.push_back(image);
    };
    if (smoke) {
        add(QStringLiteral("smoke"),
            {sampleLines().at(QStringLiteral("mixed")).mid(0, 1), 16, false, QSize()},
            QStringLiteral("mixed"));
        return images;
    }
    // A region of the size a user typically frames: 800 by 400 with a few lines.
    QStringList region{QStringLiteral("Team sync notes 团队同步记录"),
                       QStringLiteral("1. Ship the onboarding fix by Wednesday"),
                       QStringLiteral("2. 周四上午十点评审设计稿"),
                       QStringLiteral("3. Email the contract to legal@example.com"),
                       QStringLiteral("4. 下周一前更新项目计划")};
    add(QStringLiteral("region-800x400"), {region, 18, false, QSize(800, 400)}, QStringLiteral("mixed"));
    for (const int size : {10, 11, 12, 14, 16, 20, 24, 32}) {
        for (const bool dark : {false, true}) {
            for (const auto& [script, lines] : sampleLines()) {
                add(QStringLiteral("%1-%2px-%3").arg(script).arg(size).arg(dark ? "dark" : "light"),
                    {lines, size, dark, QSize()}, script);
            }
        }
    }
    return images;
}

Measurement runService(VisionOCRService& service, const QImage& image, int repeat)
{
    std::vector<double> times;
    QString text;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        try {
            // Not QCoro::waitFor: it never returns when the task throws (a time-out, say).
            text = test::awaitTask(service.recognizeText(image, AppLanguage::English)).text;
        } catch (const std::exception& error) {
            text = QStringLiteral("<error: %1>").arg(QString::fromUtf8(error.what()));
        }
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return {median(times), text};
}

std::optional<Measurement> runCommandLine(const QString& program, const QString& path, int repeat)
{
    std::vector<double> times;
    QString text;
    for (int i = 0; i < repeat; ++i) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(program, {path, QStringLiteral("stdout"), QStringLiteral("-l"),
                                QStringLiteral("eng+chi_sim"), QStringLiteral("--oem"), QStringLiteral("1")});
        if (!process.waitForFinished(test::kGenerousWaitMs) || process.exitCode() != 0) {
            return std::nullopt;
        }
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        text = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    return Measurement{median(times), text};
}

// Reads every rendered image at fixed enlargements, without the automatic choice, in the
// layout of the service's first attempt.
void sweep(TextRecognitionEngine& engine, const std::vector<BenchImage>& images)
{
    std::map<std::pair<int, double>, std::vector<double>> errors;
    std::map<std::pair<int, double>, std::vector<double>> times;
    const std::vector<double> scales{1, 1.5, 2, 2.5, 3, 4};
    for (const auto& image : images) {
        if (!image.truth) {
            continue;
        }
        QImage grey = image.image.convertToFormat(QImage::Format_Grayscale8);
        if (image.dark) {
            grey.invertPixels();
        }
        for (const double scale : scales) {
            const QImage scaled = scale == 1 ? grey
                                             : grey.scaled(grey.size() * scale, Qt::IgnoreAspectRatio,
                                                           Qt::SmoothTransformation);
            QElapsedTimer timer;
            timer.start();
            const auto lines =
                engine.recognize({scaled, VisionOCRService::recognitionConfigurations().front().layout,
                                  static_cast<int>(std::lround(96 * scale))},
                                 {});
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            const QString text = lines ? assembleOCRResult(*lines, scaled.size()).text : QString();
            const double cer = test::characterErrorRate(text, *image.truth);
            errors[{image.pixelSize, scale}].push_back(cer);
            times[{image.pixelSize, scale}].push_back(ms);
            printLine({{QStringLiteral("sweep"), image.path},
                       {QStringLiteral("px"), image.pixelSize},
                       {QStringLiteral("scale"), scale},
                       {QStringLiteral("ms"), ms},
                       {QStringLiteral("cer"), cer},
                       {QStringLiteral("line_height"),
                        prepareImageForRecognition(image.image).estimatedLineHeight}});
        }
    }
    std::fprintf(stderr, "sweep: mean character error rate (mean ms) by text size and enlargement\n  px ");
    for (const double scale : scales) {
        std::fprintf(stderr, "%16.1fx", scale);
    }
    std::fputc('\n', stderr);
    int lastSize = -1;
    for (const auto& [key, values] : errors) {
        if (key.first != lastSize) {
            std::fprintf(stderr, "%s%4d ", lastSize < 0 ? "" : "\n", key.first);
            lastSize = key.first;
        }
        std::fprintf(stderr, "%9.3f (%5.0f)", mean(values), mean(times[key]));
    }
    std::fputc('\n', stderr);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    int repeat = 3;
    bool useCommandLine = true;
    bool smoke = false;
    bool doSweep = false;
    QString keep;
    QStringList paths;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--repeat") && i + 1 < arguments.size()) {
            repeat = std::max(1, arguments[++i].toInt());
        } else if (argument == QLatin1String("--no-cli")) {
            useCommandLine = false;
        } else if (argument == QLatin1String("--keep") && i + 1 < arguments.size()) {
            keep = arguments[++i];
        } else if (argument == QLatin1String("--sweep")) {
            doSweep = true;
        } else if (argument == QLatin1String("--smoke")) {
            smoke = true;
        } else if (argument.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(argument));
            return 2;
        } else {
            paths << argument;
        }
    }

    QTemporaryDir temporary;
    const QString folder = keep.isEmpty() ? temporary.path() : keep;
    QDir().mkpath(folder);
    std::vector<BenchImage> images;
    if (paths.isEmpty()) {
        images = renderSet(folder, smoke);
    } else {
        for (const auto& path : paths) {
            BenchImage image;
            image.path = path;
            image.image = QImage(path);
            if (image.image.isNull()) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            images.push_back(image);
        }
    }
    if (smoke) {
        repeat = 1;
        useCommandLine = false;
    }
    const QString program =
        useCommandLine ? QStandardPaths::findExecutable(QStringLiteral("tesseract")) : QString();
    if (useCommandLine && program.isEmpty()) {
        std::fprintf(stderr, "tesseract command-line program not found: comparison skipped\n");
    }

    const auto engine = TextRecognitionModule::shared();
    QElapsedTimer warmTimer;
    warmTimer.start();
    if (!engine->loadModels()) {
        std::fprintf(stderr, "the Tesseract language data could not be loaded\n");
        return 1;
    }
    std::fprintf(stderr, "engine set up in %lld ms\n", static_cast<long long>(warmTimer.elapsed()));
    VisionOCRService service(engine);
    runService(service, images.front().image, 1); // first call pays for thread and cache warm-up

    std::vector<double> ourTimes;
    std::vector<double> cliTimes;
    std::map<QString, std::vector<double>> ourErrors;
    std::map<QString, std::vector<double>> cliErrors;
    for (const auto& image : images) {
        const Measurement ours = runService(service, image.image, repeat);
        QJsonObject line{{QStringLiteral("image"), image.path},
                         {QStringLiteral("ms"), ours.ms},
                         {QStringLiteral("text"), ours.text}};
        ourTimes.push_back(ours.ms);
        std::optional<Measurement> cli;
        if (!program.isEmpty()) {
            cli = runCommandLine(program, image.path, repeat);
        }
        if (cli) {
            cliTimes.push_back(cli->ms);
            line.insert(QStringLiteral("cli_ms"), cli->ms);
            line.insert(QStringLiteral("cli_text"), cli->text);
        }
        if (image.truth) {
            const QString group = image.pixelSize <= 12 ? QStringLiteral("small (10-12 px)")
                                                        : QStringLiteral("normal (14-32 px)");
            const double cer = test::characterErrorRate(ours.text, *image.truth);
            line.insert(QStringLiteral("cer"), cer);
            ourErrors[group].push_back(cer);
            if (cli) {
                const double cliCer = test::characterErrorRate(cli->text, *image.truth);
                line.insert(QStringLiteral("cli_cer"), cliCer);
                cliErrors[group].push_back(cliCer);
            }
        }
        printLine(line);
    }

    std::fprintf(stderr, "images: %zu, repeats: %d\n", images.size(), repeat);
    if (!images.empty() && images.front().path.contains(QLatin1String("region-800x400"))) {
        std::fprintf(stderr, "warm 800x400 region: %.1f ms\n", ourTimes.front());
    }
    std::fprintf(stderr, "median ms per image: service %.1f", median(ourTimes));
    if (!cliTimes.empty()) {
        std::fprintf(stderr, ", command line %.1f, speed-up %.2fx", median(cliTimes),
                     median(cliTimes) / std::max(median(ourTimes), 0.001));
    }
    std::fputc('\n', stderr);
    for (const auto& [group, values] : ourErrors) {
        std::fprintf(stderr, "mean character error rate, %s: service %.4f", qPrintable(group), mean(values));
        if (cliErrors.count(group)) {
            std::fprintf(stderr, ", command line %.4f", mean(cliErrors[group]));
        }
        std::fputc('\n', stderr);
    }
    if (doSweep) {
        sweep(*engine, images);
    }
    return 0;
}
