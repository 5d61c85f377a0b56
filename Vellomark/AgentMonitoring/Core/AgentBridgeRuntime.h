#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>
#include <sys/un.h>

#include <optional>

namespace vellomark {

// Where the agent socket lives and whether it is private to its user.
//
// The socket is "agent-hook-v1.sock" inside a directory of its own named
// "com.zevk.Vellomark-<uid>" under "/tmp" (the hook helper builds the same path from its
// own user id). Every function takes the parent folder so that tests can place the
// endpoint in a temporary folder; the application always uses the default.
class AgentBridgeRuntime {
public:
    AgentBridgeRuntime() = delete;

    static constexpr const char* kDefaultParentDirectory = "/tmp";
    static constexpr const char* kDirectoryPrefix = "com.zevk.Vellomark-";
    static constexpr const char* kSocketFileName = "agent-hook-v1.sock";
    static constexpr mode_t kDirectoryMode = 0700;
    static constexpr mode_t kSocketMode = 0600;
    // The longest socket path, in bytes of UTF-8, without the terminating NUL.
    static constexpr qsizetype kMaximumSocketPathBytes = 103;

    // "<parent>/com.zevk.Vellomark-<uid>".
    static QString
    directoryPath(uid_t uid, const QString& parentDirectory = QString::fromLatin1(kDefaultParentDirectory));
    // "<parent>/com.zevk.Vellomark-<uid>/agent-hook-v1.sock".
    static QString socketPath(uid_t uid,
                              const QString& parentDirectory = QString::fromLatin1(kDefaultParentDirectory));

    // True only when, examined without following symbolic links, the directory is a
    // directory owned by `uid` with permission bits exactly 0700 and the socket inside it
    // is a socket owned by `uid` with permission bits exactly 0600. Any failure to
    // examine either gives false.
    static bool endpointHasPrivateOwnership(
        uid_t uid, const QString& parentDirectory = QString::fromLatin1(kDefaultParentDirectory));

    // The path as the bytes handed to the system.
    static QByteArray nativePath(const QString& path) { return path.toUtf8(); }

    // A zeroed AF_UNIX address holding `path`; nothing when the path is empty, not
    // absolute (so never an abstract-namespace name) or longer than 103 bytes.
    static std::optional<sockaddr_un> socketAddress(const QByteArray& path);
    // The address length that covers the family and the path without its NUL.
    static socklen_t socketAddressLength(const sockaddr_un& address);
};

} // namespace vellomark
