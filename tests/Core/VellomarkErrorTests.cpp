#include "Core/VellomarkError.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace vellomark;

TEST(VellomarkErrorTests, TheDescriptionIsExactlyTheMessage)
{
    const VellomarkError schema =
        VellomarkError::storageFailure(QStringLiteral("Local schema is newer than this app build."));
    EXPECT_EQ(schema.kind(), VellomarkError::Kind::StorageFailure);
    EXPECT_EQ(schema.message(), QStringLiteral("Local schema is newer than this app build."));
    EXPECT_EQ(schema.errorDescription(), QStringLiteral("Local schema is newer than this app build."));
    EXPECT_STREQ(schema.what(), "Local schema is newer than this app build.");

    const VellomarkError chinese = VellomarkError::operationTimedOut(QStringLiteral(u"识别超时。"));
    EXPECT_EQ(QString::fromUtf8(chinese.what()), QStringLiteral(u"识别超时。"));

    const VellomarkError empty = VellomarkError::operationTimedOut(QString());
    EXPECT_EQ(empty.message(), QString());
    EXPECT_STREQ(empty.what(), "");
}

TEST(VellomarkErrorTests, EqualityNeedsTheSameCaseAndMessage)
{
    const QString message = QStringLiteral("Capture was cancelled.");
    EXPECT_NE(VellomarkError::permissionRequired(message), VellomarkError::invalidAIResponse(message));
    EXPECT_EQ(VellomarkError::operationTimedOut(message), VellomarkError::operationTimedOut(message));
    EXPECT_NE(VellomarkError::operationTimedOut(message), VellomarkError::operationTimedOut(message + "."));

    const struct {
        VellomarkError error;
        VellomarkError::Kind kind;
    } factories[] = {
        {VellomarkError::permissionRequired(message), VellomarkError::Kind::PermissionRequired},
        {VellomarkError::invalidAIResponse(message), VellomarkError::Kind::InvalidAIResponse},
        {VellomarkError::storageFailure(message), VellomarkError::Kind::StorageFailure},
        {VellomarkError::operationTimedOut(message), VellomarkError::Kind::OperationTimedOut},
    };
    for (const auto& f : factories) {
        EXPECT_EQ(f.error.kind(), f.kind);
        EXPECT_EQ(f.error.message(), message);
    }
}

TEST(VellomarkErrorTests, CatchersThatKnowOnlyStandardExceptionsSeeTheMessage)
{
    try {
        throw VellomarkError::permissionRequired(QStringLiteral("Capture was cancelled."));
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Capture was cancelled.");
    }
}
