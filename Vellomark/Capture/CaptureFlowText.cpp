/*
 * Words capture and extraction failures in the interface language and recognises finished messages
 * by their phrases. describe() and extractionFailureMessage() rethrow the stored exception to
 * learn its type; the second returns nothing for a failure the backend classification does not
 * know. The message tests search for English and Chinese wording, so a changed text and its test
 * have to change together.
 */
#include "Capture/CaptureFlowText.h"

#include "Core/BackendExchangeError.h"
#include "Core/BackendFailure.h"
#include "Core/VellomarkError.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace vellomark::CaptureFlowText {

namespace {

// The unqualified name of the object's dynamic type ("VellomarkError", "BackendTransportError").
QString dynamicTypeName(const std::exception& error)
{
    // typeid looks through the reference to the thrown object's own type because std::exception
    // has virtual functions.
    const char* mangled = typeid(error).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter. If it fails, the
    // mangled name is used instead.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    // For "vellomark::VellomarkError" the last separator is at 9, so the name is taken from 11:
    // "VellomarkError".
    const qsizetype separator = name.lastIndexOf(QStringLiteral("::"));
    return separator >= 0 ? name.mid(separator + 2) : name;
}

} // namespace

QString noTextMessage(const AppCopy& copy)
{
    return copy.pick("No text was found in the selected region. Use Paste Text to continue.",
                     "所选区域未识别到文字。可以使用粘贴文本继续。");
}

QString unreadableRegionMessage(const AppCopy& copy)
{
    return copy.pick("Vellomark could not read the selected screen region.",
                     "Vellomark 无法读取所选屏幕区域。");
}

QString selectionCancelledMessage(const AppCopy& copy)
{
    return copy.pick("Capture was cancelled.", "截图已取消。");
}

QString localReviewSummary(const AppCopy& copy)
{
    return copy.pick("Text reviewed locally. Confirm before adding it to Today.",
                     "文本已在本地检查。加入今日前请确认。");
}

// The failure must hold an exception, since rethrowing a null pointer is undefined. VellomarkError
// is caught before its base std::exception; in the other order its message() would never be used.
FailureDescription describe(const std::exception_ptr& failure, const AppCopy& copy)
{
    // The extraction answer's checks in the core.
    struct Translation {
        const char* english;
        const char* chinese;
    };
    static constexpr Translation kTranslations[] = {
        {"Task title is required.", "任务标题不能为空。"},
        {"Text is required.", "文本不能为空。"},
    };
    // The whole English text has to match: "Task title is required." is translated, while the same
    // text with anything added passes through unchanged.
    const auto inLanguage = [&copy](const QString& message) {
        for (const Translation& translation : kTranslations) {
            if (message == QString::fromUtf8(translation.english)) {
                return copy.pick(translation.english, translation.chinese);
            }
        }
        return message;
    };
    try {
        std::rethrow_exception(failure);
    } catch (const VellomarkError& error) {
        return {inLanguage(error.message()), dynamicTypeName(error)};
    } catch (const std::exception& error) {
        return {inLanguage(QString::fromUtf8(error.what())), dynamicTypeName(error)};
    } catch (...) {
    }
    // Reached when the thrown object does not derive from std::exception, so it offers neither a
    // text nor a type name to read.
    return {copy.pick("The operation couldn’t be completed.", "操作未能完成。"), QStringLiteral("Error")};
}

std::optional<QString> extractionFailureMessage(const std::exception_ptr& failure, const AppCopy& copy)
{
    const std::optional<BackendFailure> kind = BackendFailureText::classify(failure);
    if (!kind) {
        return std::nullopt;
    }
    if (*kind == BackendFailure::Unavailable) {
        return copy.pick("AI service is unavailable. Please try again later.",
                         "AI 服务暂时不可用，请稍后重试。");
    }
    // The classification does not tell whether an HTTP status arrived, so the exception is opened
    // again to look. Other types, and exchanges with a status, fall through to the general
    // message.
    try {
        std::rethrow_exception(failure);
    } catch (const BackendExchangeError& error) {
        if (!error.status()) {
            return copy.pick("AI service did not return an HTTP response.", "AI 服务未返回 HTTP 响应。");
        }
    } catch (...) {
    }
    return BackendFailureText::message(*kind, copy);
}

bool isCancellation(const QString& message)
{
    // The English word may stand anywhere in the message, in any case, but the Chinese text has to
    // be the entire message.
    return message.contains(QStringLiteral("cancelled"), Qt::CaseInsensitive) ||
           message == selectionCancelledMessage(AppCopy{AppLanguage::Chinese});
}

bool mentionsScreenRecording(const QString& message)
{
    return message.contains(QStringLiteral("Screen Recording"), Qt::CaseInsensitive) ||
           message.contains(QStringLiteral(u"屏幕录制"));
}

bool suggestsPasteText(const QString& message)
{
    return message.contains(QStringLiteral("Paste Text"), Qt::CaseInsensitive) ||
           message.contains(QStringLiteral(u"粘贴文本"));
}

bool hasLowConfidence(const OCRResult& result)
{
    for (const OCRTextBlock& block : result.blocks) {
        // A block exactly at the threshold is not low, and a result without blocks gives false.
        if (block.confidence < kLowConfidenceThreshold) {
            return true;
        }
    }
    return false;
}

} // namespace vellomark::CaptureFlowText
