/*
 * Sorts the errno of a failed write into a few causes and gives each cause a fixed word for the
 * log.
 */
#include "Core/DataFolderProblem.h"

#include <cerrno>

namespace vellomark {

DataFolderProblem::Cause DataFolderProblem::causeOf(int errorNumber)
{
    switch (errorNumber) {
    case EROFS:
        return Cause::ReadOnly;
    case ENOSPC:
    case EDQUOT:
        return Cause::Full;
    case EACCES:
    case EPERM:
        return Cause::PermissionDenied;
    // mkdir reports EEXIST when the name is already taken, so it shares a cause with ENOTDIR.
    case ENOTDIR:
    case EEXIST:
        return Cause::NotAFolder;
    default:
        return Cause::WriteFailed;
    }
}

QString DataFolderProblem::logWord(Cause cause)
{
    switch (cause) {
    case Cause::ReadOnly:
        return QStringLiteral("read_only");
    case Cause::Full:
        return QStringLiteral("full");
    case Cause::PermissionDenied:
        return QStringLiteral("permission_denied");
    case Cause::NotAFolder:
        return QStringLiteral("not_a_folder");
    // Breaking out to the final return also gives a value outside the enum a word.
    case Cause::WriteFailed:
        break;
    }
    return QStringLiteral("write_failed");
}

} // namespace vellomark
