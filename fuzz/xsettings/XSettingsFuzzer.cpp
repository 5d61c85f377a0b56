#include "Platform/XSettings.h"

#include <cstddef>
#include <cstdint>

using namespace vellomark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static_cast<void>(xsettingsInteger(input, "Gtk/EnableAnimations"));
    static_cast<void>(xsettingsInteger(input, QByteArrayView()));
    return 0;
}
