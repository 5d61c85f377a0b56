#pragma once

#include <QString>

#include <map>
#include <optional>

namespace vellomark {

// Read access to the process environment. The application reads it through the system
// instance; tests hand a fixed table to the code under test instead of changing the
// real environment.
class ProcessEnvironment {
public:
    virtual ~ProcessEnvironment() = default;

    // The variable's value exactly as set (an empty text when set empty), or nothing
    // when the variable is not set.
    virtual std::optional<QString> value(const QString& name) const = 0;
    bool contains(const QString& name) const { return value(name).has_value(); }

    // The real environment of this process.
    static const ProcessEnvironment& system();
};

// A fixed table of variables.
class FixedProcessEnvironment final : public ProcessEnvironment {
public:
    FixedProcessEnvironment() = default;
    explicit FixedProcessEnvironment(std::map<QString, QString> values) : values_(std::move(values)) {}

    std::optional<QString> value(const QString& name) const override;
    void set(const QString& name, const QString& value) { values_[name] = value; }

private:
    std::map<QString, QString> values_;
};

} // namespace vellomark
