#pragma once

#include <QString>

#include <exception>
#include <string>

namespace vellomark {

// The application's one user-facing error. Each value carries its finished message,
// which whoever shows the error shows unchanged.
class VellomarkError : public std::exception {
public:
    enum class Kind {
        NotImplemented,
        PermissionRequired,
        InvalidAIResponse,
        StorageFailure,
        OperationTimedOut
    };

    VellomarkError(Kind kind, QString message);

    static VellomarkError notImplemented(QString message)
    {
        return {Kind::NotImplemented, std::move(message)};
    }
    static VellomarkError permissionRequired(QString message)
    {
        return {Kind::PermissionRequired, std::move(message)};
    }
    static VellomarkError invalidAIResponse(QString message)
    {
        return {Kind::InvalidAIResponse, std::move(message)};
    }
    static VellomarkError storageFailure(QString message)
    {
        return {Kind::StorageFailure, std::move(message)};
    }
    static VellomarkError operationTimedOut(QString message)
    {
        return {Kind::OperationTimedOut, std::move(message)};
    }

    Kind kind() const { return kind_; }
    // The finished, user-facing message (the error's description).
    const QString& message() const { return message_; }
    // What catchers show: exactly the message.
    const QString& errorDescription() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

    bool operator==(const VellomarkError& other) const
    {
        return kind_ == other.kind_ && message_ == other.message_;
    }

private:
    Kind kind_;
    QString message_;
    std::string utf8_;
};

} // namespace vellomark
