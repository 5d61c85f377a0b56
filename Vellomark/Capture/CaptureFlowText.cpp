#include "Capture/CaptureFlowText.h"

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
    const char* mangled = typeid(error).name();
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    const qsizetype separator = name.lastIndexOf(QStringLiteral("::"));
    return separator >= 0 ? name.mid(separator + 2) : name;
}

} // namespace

QString noTextMessage(const AppCopy& copy)
{
    return copy.pick("No text was found in the selected region. Use Paste Text to continue.",
                     "所选区域未识别到文字。可以使用粘贴文本继续。");
}

QString unreadableRegionMessage()
{
    return QStringLiteral("Vellomark could not read the selected screen region.");
}

QString localReviewSummary(const AppCopy& copy)
{
    return copy.pick("Text reviewed locally. Confirm before adding it to Today.",
                     "文本已在本地检查。加入今日前请确认。");
}

FailureDescription describe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const VellomarkError& error) {
        return {error.message(), dynamicTypeName(error)};
    } catch (const std::exception& error) {
        return {QString::fromUtf8(error.what()), dynamicTypeName(error)};
    } catch (...) {
    }
    return {QStringLiteral("The operation couldn’t be completed."), QStringLiteral("Error")};
}

bool isCancellation(const QString& message)
{
    return message.contains(QStringLiteral("cancelled"), Qt::CaseInsensitive);
}

bool mentionsScreenRecording(const QString& message)
{
    return message.contains(QStringLiteral("Screen Recording"), Qt::CaseInsensitive);
}

bool suggestsPasteText(const QString& message)
{
    return message.contains(QStringLiteral("Paste Text"), Qt::CaseInsensitive) ||
           message.contains(QStringLiteral(u"粘贴文本"));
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
