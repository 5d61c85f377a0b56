/*
 * Turns a caught exception into a short type label for the log without using its message.
 * errorKindMetadata() asks errorKindName(), which rethrows the failure to find its type and gets
 * the bare name from errorTypeName().
 */
#include "Core/ErrorTypeName.h"

#include "Core/VellomarkError.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace vellomark {

QString errorTypeName(const std::exception& error)
{
    const char* mangled = typeid(error).name();
    int status = 0;
    // The demangler allocates its result with malloc, so std::free must release it; when it fails,
    // the mangled name is used.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    const qsizetype separator = name.lastIndexOf(QStringLiteral("::"));
    return separator >= 0 ? name.mid(separator + 2) : name;
}

QString errorKindName(const std::exception_ptr& failure)
{
    // The VellomarkError handler must stand first, as the std::exception one would catch it too.
    try {
        std::rethrow_exception(failure);
    } catch (const VellomarkError& error) {
        return errorTypeName(error) + QStringLiteral("/%1/%2")
                                          .arg(static_cast<int>(error.kind()))
                                          .arg(static_cast<int>(error.cause()));
    } catch (const std::exception& error) {
        return errorTypeName(error);
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

PrivacyLogMetadata errorKindMetadata(const std::exception_ptr& failure)
{
    return {{QStringLiteral("error_type=") + errorKindName(failure), PrivacyLogValue::boolean(true)}};
}

} // namespace vellomark
