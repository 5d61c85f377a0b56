/*
 * Builds the directory and socket paths, turns a path into a Unix address, and checks that both
 * entries are private to one user. The socket path extends the directory path, so the ownership
 * check examines a matching pair. Nothing here keeps state.
 */
#include "AgentMonitoring/Core/AgentBridgeRuntime.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstring>

namespace vellomark {

namespace {

// The mask 07777 takes in the setuid, setgid and sticky bits, so 01700 does not match 0700. A link
// is judged as itself and fails isKind.
bool isPrivate(const QString& path, uid_t uid, bool (*isKind)(mode_t), mode_t mode)
{
    struct stat status {};
    if (::lstat(AgentBridgeRuntime::nativePath(path).constData(), &status) != 0) {
        return false;
    }
    return isKind(status.st_mode) && status.st_uid == uid && (status.st_mode & 07777) == mode;
}

bool isDirectory(mode_t mode)
{
    return S_ISDIR(mode);
}

bool isSocket(mode_t mode)
{
    return S_ISSOCK(mode);
}

} // namespace

QString AgentBridgeRuntime::directoryPath(uid_t uid, const QString& parentDirectory)
{
    return parentDirectory + QLatin1Char('/') + QLatin1String(kDirectoryPrefix) + QString::number(uid);
}

QString AgentBridgeRuntime::socketPath(uid_t uid, const QString& parentDirectory)
{
    return directoryPath(uid, parentDirectory) + QLatin1Char('/') + QLatin1String(kSocketFileName);
}

bool AgentBridgeRuntime::endpointHasPrivateOwnership(uid_t uid, const QString& parentDirectory)
{
    return isPrivate(directoryPath(uid, parentDirectory), uid, isDirectory, kDirectoryMode) &&
           isPrivate(socketPath(uid, parentDirectory), uid, isSocket, kSocketMode);
}

std::optional<sockaddr_un> AgentBridgeRuntime::socketAddress(const QByteArray& path)
{
    sockaddr_un address{};
    // At least one zero byte stays after the longest path; socketAddressLength needs it to find
    // the end.
    static_assert(sizeof(address.sun_path) > kMaximumSocketPathBytes);
    if (path.isEmpty() || path.front() != '/' || path.size() > kMaximumSocketPathBytes ||
        path.contains('\0')) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return address;
}

socklen_t AgentBridgeRuntime::socketAddressLength(const sockaddr_un& address)
{
    // For "/tmp/a" this is the offset of sun_path plus 6.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + std::strlen(address.sun_path));
}

} // namespace vellomark
