/*
 * Repeats write(2), advancing by the count each call reports, until the array is used up; empty
 * contents succeed without a call.
 */
#include "Platform/FileDescriptorIO.h"

#include <cerrno>
#include <unistd.h>

namespace vellomark::FileDescriptorIO {

bool writeAll(int fd, const QByteArray& contents)
{
    qsizetype written = 0;
    while (written < contents.size()) {
        const ssize_t n =
            ::write(fd, contents.constData() + written, static_cast<size_t>(contents.size() - written));
        if (n < 0) {
            // The signal came before any byte was written, so the same range is tried again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += n;
    }
    return true;
}

} // namespace vellomark::FileDescriptorIO
