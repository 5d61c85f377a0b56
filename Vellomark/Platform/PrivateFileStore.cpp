#include "Platform/PrivateFileStore.h"

#include "Platform/AppPaths.h"
#include "Platform/PlainFile.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringDecoder>

#include <unistd.h>

namespace vellomark {

PrivateFileStore::PrivateFileStore(QString directory) : directory_(std::move(directory))
{
}

QString PrivateFileStore::filePath(const QString& account, const QString& failureMessage) const
{
    if (account.isEmpty() || account == QLatin1String(".") || account == QLatin1String("..") ||
        account.contains(QLatin1Char('/')) || account.contains(QChar(u'\0'))) {
        throw KeychainError(failureMessage);
    }
    const QString directory = directory_.isEmpty() ? AppPaths::dataDirectory() : directory_;
    return directory + QLatin1Char('/') + account;
}

void PrivateFileStore::save(const QString& value, const QString& account)
{
    const QString path = filePath(account, kSaveFailure);
    const QString directory = path.left(path.lastIndexOf(QLatin1Char('/')));
    if (!AppPaths::ensurePrivateDirectory(directory) || !AppPaths::writePrivateFile(path, value.toUtf8())) {
        throw KeychainError(kSaveFailure);
    }
}

std::optional<QString> PrivateFileStore::load(const QString& account)
{
    const QString path = filePath(account, kLoadFailure);
    if (!QFile::exists(path)) {
        return std::nullopt;
    }
    // Opened without waiting: a FIFO in the file's place must not hold up the caller.
    const int fd = PlainFile::openForReading(path);
    if (fd < 0) {
        throw KeychainError(kLoadFailure);
    }
    const auto closeDescriptor = qScopeGuard([fd] { ::close(fd); });
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        throw KeychainError(kLoadFailure);
    }
    const QByteArray bytes = file.read(64 * 1024);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

void PrivateFileStore::remove(const QString& account)
{
    const QString path = filePath(account, kDeleteFailure);
    if (QFile::exists(path) && !QFile::remove(path)) {
        throw KeychainError(kDeleteFailure);
    }
}

} // namespace vellomark
