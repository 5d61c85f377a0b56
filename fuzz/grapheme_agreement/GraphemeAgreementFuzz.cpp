// Counts the characters of arbitrary well-formed UTF-8 text with the hook helper's rules
// and with the application's, and cuts prefixes with both: they must agree, or a title the
// helper cut to 80 characters could be refused by the application.

#include "Core/TextMetrics.h"
#include "UnicodeText.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace unicode = vellomark::agenthook::unicode;

namespace {

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Only well-formed text reaches both programs alike (the helper drops ill-formed bytes
    // before it counts, the JSON reader refuses them).
    if (text.toUtf8() != QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))) {
        return 0;
    }
    const std::size_t count = unicode::characterCount(bytes);
    require(vellomark::graphemeCount(text) == static_cast<qsizetype>(count));
    for (const std::size_t limit :
         {std::size_t{0}, std::size_t{1}, count / 2, count > 0 ? count - 1 : 0, count, std::size_t{80}}) {
        const std::string helperPrefix = unicode::prefixCharacters(bytes, limit);
        const QString applicationPrefix = vellomark::graphemePrefix(text, static_cast<qsizetype>(limit));
        require(applicationPrefix.toUtf8().toStdString() == helperPrefix);
        require(vellomark::graphemeCount(applicationPrefix) ==
                static_cast<qsizetype>(std::min(limit, count)));
    }
    return 0;
}
