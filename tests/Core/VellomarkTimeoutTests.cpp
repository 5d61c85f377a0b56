#include "Core/VellomarkTimeout.h"
#include "support/FakeClock.h"

#include <QCoroTimer>
#include <gtest/gtest.h>

using namespace vellomark;

TEST(VellomarkTimeoutTests, Compiles)
{
    test::FakeClock clock;
    auto task = withVellomarkTimeout<int>(
        1.0, QStringLiteral("x"), [](std::stop_token) -> QCoro::Task<int> { co_return 5; }, clock);
    EXPECT_EQ(QCoro::waitFor(task), 5);
    auto task2 = withVellomarkTimeout<void>(
        1.0, QStringLiteral("x"), [](std::stop_token) -> QCoro::Task<void> { co_return; }, clock);
    QCoro::waitFor(task2);
}
