#pragma once

#include "Platform/FrontmostApplicationSource.h"

namespace vellomark {

// The frontmost application set by a test; counts the looks taken.
class FakeFrontmostApplicationSource final : public FrontmostApplicationSource {
public:
    FrontmostApplicationReading frontmostApplication() const override
    {
        ++readCount_;
        return reading_;
    }

    void setReading(FrontmostApplicationReading reading) { reading_ = std::move(reading); }
    // An application known by its WM_CLASS class name alone.
    void setWindowClass(const QString& className)
    {
        reading_ = FrontmostApplicationReading::of({className, className, std::nullopt, std::nullopt});
    }
    int readCount() const { return readCount_; }

private:
    FrontmostApplicationReading reading_ = FrontmostApplicationReading::none();
    mutable int readCount_ = 0;
};

} // namespace vellomark
