/*
 * Turns exceptions from a backend exchange into the few failures a person can act on, and each
 * failure into a sentence or a short code. classify sorts by exception type, then by HTTP status
 * or transport reason. message, code and fromCode read the same table, so a failure turned into
 * its code comes back from fromCode as the same failure.
 */
#include "Core/BackendFailure.h"

#include "Core/BackendExchangeError.h"
#include "Core/BackendRequest.h"
#include "Core/JsonCoding.h"

#include <iterator>

namespace vellomark::BackendFailureText {

namespace {

struct FailureText {
    BackendFailure failure;
    const char* code;
    const char* english;
    const char* chinese;
};

// Each BackendFailure value has one row here, and a new value needs one too. Codes must differ,
// because fromCode returns the first row that matches.
constexpr FailureText kTexts[] = {
    {BackendFailure::Unreachable, "backend_unreachable",
     "The backend cannot be reached. Check the network and the backend address, then try again.",
     "无法连接后端。请检查网络和后端地址后重试。"},
    {BackendFailure::TimedOut, "backend_timed_out", "The backend did not answer in time. Try again later.",
     "后端未及时响应，请稍后重试。"},
    {BackendFailure::SessionRefused, "backend_session_refused",
     "The backend did not accept the session. Store a new session and try again.",
     "后端未接受当前会话。请保存新的会话后重试。"},
    {BackendFailure::UnreadableAnswer, "backend_answer_unreadable",
     "The backend's answer could not be read. Try again later.", "无法读取后端的回复，请稍后重试。"},
    {BackendFailure::Unavailable, "backend_unavailable",
     "The backend is unavailable right now. Try again later.", "后端暂时不可用，请稍后重试。"},
    {BackendFailure::NoSession, "backend_session_missing",
     "No backend session is set up. Store one with: secret-tool store --label=\"Vellomark backend session\" "
     "service com.zevk.Vellomark account backend_authorization.v1",
     "尚未设置后端会话。可用以下命令保存：secret-tool store --label=\"Vellomark backend session\" "
     "service com.zevk.Vellomark account backend_authorization.v1"},
};

const FailureText& textOf(BackendFailure failure)
{
    for (const FailureText& text : kTexts) {
        if (text.failure == failure) {
            return text;
        }
    }
    // A value without a row gets the first row's text and code, which are those of Unreachable, so
    // the order of the first row matters.
    return kTexts[0];
}

} // namespace

// Rethrows the error to sort it by type, so `error` must hold an exception. A missing session is
// not found here: NoSession is never returned.
std::optional<BackendFailure> classify(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const BackendExchangeError& failure) {
        if (!failure.status()) {
            return BackendFailure::UnreadableAnswer;
        }
        // For example, 401 gives SessionRefused, while 404 and 500 both give Unavailable.
        if (*failure.status() == 401 || *failure.status() == 403) {
            return BackendFailure::SessionRefused;
        }
        return BackendFailure::Unavailable;
    } catch (const BackendTransportError& failure) {
        switch (failure.reason()) {
        case BackendTransportError::Reason::Cancelled:
            return std::nullopt;
        case BackendTransportError::Reason::TimedOut:
            return BackendFailure::TimedOut;
        case BackendTransportError::Reason::TooLarge:
            return BackendFailure::UnreadableAnswer;
        case BackendTransportError::Reason::Failed:
            break;
        }
        // The exchange's own time-outs carry Reason::TimedOut; a time-out reported by the socket
        // arrives as Failed with TimeoutError and must read the same to the user.
        return failure.code() == QNetworkReply::TimeoutError ? BackendFailure::TimedOut
                                                             : BackendFailure::Unreachable;
    } catch (const JsonDecodingError&) {
        return BackendFailure::UnreadableAnswer;
    } catch (...) {
        return std::nullopt;
    }
}

QString message(BackendFailure failure, const AppCopy& copy)
{
    const FailureText& text = textOf(failure);
    return copy.pick(text.english, text.chinese);
}

QString code(BackendFailure failure)
{
    return QString::fromLatin1(textOf(failure).code);
}

std::optional<BackendFailure> fromCode(const QString& code)
{
    for (const FailureText& text : kTexts) {
        if (code == QLatin1String(text.code)) {
            return text.failure;
        }
    }
    return std::nullopt;
}

} // namespace vellomark::BackendFailureText
