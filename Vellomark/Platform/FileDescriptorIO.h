#pragma once

#include <QByteArray>

namespace vellomark::FileDescriptorIO {

// Writes all of `contents` to the open file `fd`, going on after a signal and after a
// partial write; false (with errno set) when a write fails.
bool writeAll(int fd, const QByteArray& contents);

} // namespace vellomark::FileDescriptorIO
