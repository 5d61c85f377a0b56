#include "Platform/ProcessEnvironment.h"

#include <cstdlib>

namespace vellomark {

namespace {

class SystemProcessEnvironment final : public ProcessEnvironment {
public:
    std::optional<QString> value(const QString& name) const override
    {
        const char* raw = std::getenv(name.toLocal8Bit().constData());
        if (!raw) {
            return std::nullopt;
        }
        return QString::fromLocal8Bit(raw);
    }
};

} // namespace

const ProcessEnvironment& ProcessEnvironment::system()
{
    static const SystemProcessEnvironment environment;
    return environment;
}

std::optional<QString> FixedProcessEnvironment::value(const QString& name) const
{
    const auto found = values_.find(name);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace vellomark
