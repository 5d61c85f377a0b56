#pragma once

#include <QString>

#include <exception>
#include <string>

namespace vellomark {

// The application's one user-facing error. Each value carries its finished message,
// which whoever shows the error shows unchanged, and the cause that code decides by: no
// reader looks into the message's words.
class VellomarkError : public std::exception {
public:
    enum class Kind {
        NotImplemented,
        PermissionRequired,
        InvalidAIResponse,
        StorageFailure,
        OperationTimedOut
    };

    // What happened, where a reader acts on it (a cancellation says nothing, a missing
    // screen access offers the settings, a failed recognition offers Paste Text) or words
    // it anew in the interface's language.
    enum class Cause {
        Unspecified,
        // The user ended the region selection without a region.
        Cancelled,
        // Screens may not be read until the user grants access.
        ScreenAccessNeeded,
        // The recognition engine is not there.
        RecognitionUnavailable,
        // The recognition engine failed on the image.
        RecognitionFailed,
        // The recognition did not finish within its time.
        RecognitionTimedOut,
        // A region or a text held nothing to read.
        NoTextFound,
        // The extraction's answer had a task without a title.
        TaskTitleMissing,
        // The extraction was asked with no text.
        TextMissing,
    };

    VellomarkError(Kind kind, QString message, Cause cause = Cause::Unspecified);

    static VellomarkError permissionRequired(QString message, Cause cause = Cause::Unspecified)
    {
        return {Kind::PermissionRequired, std::move(message), cause};
    }
    static VellomarkError invalidAIResponse(QString message, Cause cause = Cause::Unspecified)
    {
        return {Kind::InvalidAIResponse, std::move(message), cause};
    }
    static VellomarkError storageFailure(QString message, Cause cause = Cause::Unspecified)
    {
        return {Kind::StorageFailure, std::move(message), cause};
    }
    static VellomarkError operationTimedOut(QString message, Cause cause = Cause::Unspecified)
    {
        return {Kind::OperationTimedOut, std::move(message), cause};
    }

    Kind kind() const { return kind_; }
    Cause cause() const { return cause_; }
    // The finished, user-facing message (the error's description).
    const QString& message() const { return message_; }
    // What catchers show: exactly the message.
    const QString& errorDescription() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

    bool operator==(const VellomarkError& other) const
    {
        return kind_ == other.kind_ && cause_ == other.cause_ && message_ == other.message_;
    }

private:
    Kind kind_;
    Cause cause_;
    QString message_;
    std::string utf8_;
};

} // namespace vellomark
