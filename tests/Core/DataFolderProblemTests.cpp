/*
 * Walks a table of errno values and checks three results for each: the cause chosen for the
 * number, the word logged for that cause, and the full sentence shown in English and in Chinese.
 * The later checks start from the cause expected in the row, not from the one just computed, so a
 * wrong mapping does not also upset the wording checks.
 */
#include "Core/AppCopy.h"
#include "Core/DataFolderProblem.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vellomark {
namespace {

using Cause = DataFolderProblem::Cause;

TEST(DataFolderProblemTest, TheCauseComesFromTheErrorNumberAndIsNamedWithTheFolderInBothLanguages)
{
    const QString folder = QStringLiteral("/home/ann/.local/share/Vellomark");
    const struct {
        // Several numbers share one cause: a full disk and a used-up quota read the same to the
        // user, and 0, which names no error, ends up as WriteFailed just like EIO.
        int errorNumber;
        Cause cause;
        const char* logWord;
        const char* english;
        const char* chinese;
    } cases[] = {
        {EROFS, Cause::ReadOnly, "read_only", "It is on a read-only disk.", "它所在的磁盘是只读的。"},
        {ENOSPC, Cause::Full, "full",
         "The disk holding it is full. Free some space, then start Vellomark again.",
         "它所在的磁盘已满。请释放空间后再启动 Vellomark。"},
        {EDQUOT, Cause::Full, "full",
         "The disk holding it is full. Free some space, then start Vellomark again.",
         "它所在的磁盘已满。请释放空间后再启动 Vellomark。"},
        {EACCES, Cause::PermissionDenied, "permission_denied", "You do not have permission to write there.",
         "你没有写入该位置的权限。"},
        {EPERM, Cause::PermissionDenied, "permission_denied", "You do not have permission to write there.",
         "你没有写入该位置的权限。"},
        {ENOTDIR, Cause::NotAFolder, "not_a_folder", "A file stands where a folder of its path should be.",
         "其路径中本应是文件夹的位置是一个文件。"},
        {EIO, Cause::WriteFailed, "write_failed", "The system refused the write.", "系统拒绝了写入。"},
        {0, Cause::WriteFailed, "write_failed", "The system refused the write.", "系统拒绝了写入。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errorNumber);
        EXPECT_EQ(DataFolderProblem::causeOf(c.errorNumber), c.cause);
        // The log word is plain ASCII, so Latin-1 is enough here; the sentences below need
        // fromUtf8, or the Chinese text would be garbled.
        EXPECT_EQ(DataFolderProblem::logWord(c.cause), QLatin1String(c.logWord));
        const DataFolderProblem problem{folder, c.cause, c.errorNumber};
        EXPECT_EQ(AppCopy{AppLanguage::English}.dataFolderProblem(problem),
                  QStringLiteral("Vellomark cannot start: its data folder ") + folder +
                      QStringLiteral(" cannot be written. ") + QString::fromUtf8(c.english));
        EXPECT_EQ(AppCopy{AppLanguage::Chinese}.dataFolderProblem(problem),
                  QStringLiteral(u"Vellomark 无法启动：数据文件夹 ") + folder +
                      QStringLiteral(u" 无法写入。") + QString::fromUtf8(c.chinese));
        const QString english = AppCopy{AppLanguage::English}.dataFolderProblem(problem);
        // A folder failure must not read as a second copy running.
        EXPECT_FALSE(english.contains(QStringLiteral("already running")));
    }
}

} // namespace
} // namespace vellomark
