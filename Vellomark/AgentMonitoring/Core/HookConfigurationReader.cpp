#include "AgentMonitoring/Core/HookConfigurationReader.h"

#include <QDateTime>
#include <QMutexLocker>

#include <algorithm>

namespace vellomark {

namespace {

using State = HookConfigurationFile::State;

std::shared_ptr<const HookConfigurationFile> fileIn(State state)
{
    auto file = std::make_shared<HookConfigurationFile>();
    file->state = state;
    return file;
}

// What the status alone tells; nothing when the file has to be read.
std::optional<State> stateOf(const std::optional<FileStatus>& status)
{
    if (!status) {
        return State::Missing;
    }
    if (status->type != FileStatus::Type::Regular) {
        return State::NotRegularFile;
    }
    if (status->size > HookConfigurationReader::kMaximumBytes) {
        return State::TooLarge;
    }
    return std::nullopt;
}

// The same file with the same contents as when `before` was taken.
bool isSameFile(const FileStatus& before, const FileStatus& now)
{
    return before.device == now.device && before.inode == now.inode && before.size == now.size &&
           before.modifiedNanoseconds == now.modifiedNanoseconds &&
           before.changedNanoseconds == now.changedNanoseconds;
}

// File times advance in coarse steps: a file written again within one step, at the same
// size, keeps its identity. What was read of a file changed this recently is not kept.
constexpr qint64 kSettledNanoseconds = 2'000'000'000;

bool isSettled(const FileStatus& status)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    return now - std::max(status.modifiedNanoseconds, status.changedNanoseconds) >= kSettledNanoseconds;
}

} // namespace

HookConfigurationReader::HookConfigurationReader(std::shared_ptr<const FileManager> files)
    : files_(files ? std::move(files) : FileManager::system())
{
}

std::shared_ptr<const HookConfigurationFile> HookConfigurationReader::read(const QString& path) const
{
    const std::optional<FileStatus> status = files_->status(path);
    if (const std::optional<State> state = stateOf(status)) {
        return fileIn(*state);
    }
    {
        const QMutexLocker locker(&mutex_);
        const auto known = entries_.constFind(path);
        if (known != entries_.cend() && isSameFile(known->status, *status)) {
            return known->file;
        }
        ++readCount_;
    }
    std::optional<QByteArray> data = files_->readFile(path, kMaximumBytes);
    if (!data) {
        // Replaced or grown meanwhile, or unreadable.
        return fileIn(stateOf(files_->status(path)).value_or(State::Unreadable));
    }
    auto file = std::make_shared<HookConfigurationFile>();
    file->document = HookConfigurationDocument::read(*data);
    file->state = file->document ? State::Read : State::NotValidJson;
    file->data = std::move(*data);
    // Kept under the identity seen before reading: a change during the read shows as
    // another identity next time, and the file is read again.
    const QMutexLocker locker(&mutex_);
    if (isSettled(*status)) {
        entries_.insert(path, {*status, file});
    } else {
        entries_.remove(path);
    }
    return file;
}

int HookConfigurationReader::readCount() const
{
    const QMutexLocker locker(&mutex_);
    return readCount_;
}

} // namespace vellomark
