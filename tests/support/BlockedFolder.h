#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace vellomark::test {

// While it lives, the folder at `path` is set aside and a plain file stands in its place, so
// nothing can be written under it, as with a full disk or a read-only folder (and unlike
// permissions, this also holds for root). The folder comes back when it goes.
class BlockedFolder {
public:
    explicit BlockedFolder(QString path) : path_(std::move(path)), aside_(path_ + QStringLiteral(".aside"))
    {
        moved_ = QFileInfo(path_).isDir() && QDir().rename(path_, aside_);
        QFile blocker(path_);
        blocked_ = blocker.open(QIODevice::WriteOnly);
    }
    ~BlockedFolder()
    {
        QFile::remove(path_);
        if (moved_) {
            QDir().rename(aside_, path_);
        }
    }
    BlockedFolder(const BlockedFolder&) = delete;
    BlockedFolder& operator=(const BlockedFolder&) = delete;

    bool isBlocked() const { return blocked_; }

private:
    QString path_;
    QString aside_;
    bool moved_ = false;
    bool blocked_ = false;
};

} // namespace vellomark::test
