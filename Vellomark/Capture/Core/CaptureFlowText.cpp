/*
 * Words the outcomes of a capture in the interface language and sorts failures by what can be
 * offered next. Failures arrive as exception pointers, which must not be null: the functions
 * rethrow them inside a try block and let the catch clauses choose by type. Nothing is kept
 * between calls; the caller's AppCopy sets the language.
 */
#include "Capture/Core/CaptureFlowText.h"

#include "Core/BackendExchangeError.h"
#include "Core/BackendFailure.h"
#include "Core/ErrorTypeName.h"
#include "Core/VellomarkError.h"

namespace vellomark::CaptureFlowText {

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

FailureDescription describe(const std::exception_ptr& failure, const AppCopy& copy)
{
    // The extraction answer's checks in the core speak English; they are worded here.
    const auto inLanguage = [&copy](const VellomarkError& error) {
        switch (error.cause()) {
        case VellomarkError::Cause::TaskTitleMissing:
            return copy.pick("Task title is required.", "任务标题不能为空。");
        case VellomarkError::Cause::TextMissing:
            return copy.pick("Text is required.", "文本不能为空。");
        default:
            return error.message();
        }
    };
    try {
        // A VellomarkError goes through inLanguage because its cause can select a translated
        // sentence. Other standard exceptions keep their what() text, read as UTF-8, and anything
        // else gets a general sentence with the type name "Error".
        std::rethrow_exception(failure);
    } catch (const VellomarkError& error) {
        return {inLanguage(error), errorTypeName(error)};
    } catch (const std::exception& error) {
        return {QString::fromUtf8(error.what()), errorTypeName(error)};
    } catch (...) {
        return {copy.pick("The operation couldn’t be completed.", "操作未能完成。"), QStringLiteral("Error")};
    }
}

std::optional<QString> extractionFailureMessage(const std::exception_ptr& failure, const AppCopy& copy)
{
    const std::optional<BackendFailure> kind = BackendFailureText::classify(failure);
    if (!kind) {
        // Nothing to reword: CaptureReviewActions::extract then passes the original error on.
        return std::nullopt;
    }
    if (*kind == BackendFailure::Unavailable) {
        return copy.pick("AI service is unavailable. Please try again later.",
                         "AI 服务暂时不可用，请稍后重试。");
    }
    // The classification gives only the kind, so the failure is opened again to see whether an
    // exchange error carries a status. Without one, the sentence about the missing HTTP response
    // replaces the shared sentence for the kind.
    try {
        std::rethrow_exception(failure);
    } catch (const BackendExchangeError& error) {
        if (!error.status()) {
            return copy.pick("AI service did not return an HTTP response.", "AI 服务未返回 HTTP 响应。");
        }
        return BackendFailureText::message(*kind, copy);
    } catch (...) {
        return BackendFailureText::message(*kind, copy);
    }
}

FailureKind kindOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const VellomarkError& error) {
        // The cause decides, not the message, so rewording or translating a text does not change
        // what is offered.
        switch (error.cause()) {
        case VellomarkError::Cause::Cancelled:
            return FailureKind::Cancelled;
        case VellomarkError::Cause::ScreenAccessNeeded:
            return FailureKind::NeedsScreenAccess;
        case VellomarkError::Cause::RecognitionUnavailable:
        case VellomarkError::Cause::RecognitionFailed:
        case VellomarkError::Cause::RecognitionTimedOut:
        case VellomarkError::Cause::NoTextFound:
            return FailureKind::OfferPasteText;
        default:
            // The only limit a capture runs under is the recognition's.
            return error.kind() == VellomarkError::Kind::OperationTimedOut ? FailureKind::OfferPasteText
                                                                           : FailureKind::Other;
        }
    } catch (...) {
        // Other exception types have no cause to read here, so they are never taken for a
        // cancellation.
        return FailureKind::Other;
    }
}

bool hasLowConfidence(const OCRResult& result)
{
    for (const OCRTextBlock& block : result.blocks) {
        if (block.confidence < kLowConfidenceThreshold) {
            return true;
        }
    }
    return false;
}

} // namespace vellomark::CaptureFlowText
