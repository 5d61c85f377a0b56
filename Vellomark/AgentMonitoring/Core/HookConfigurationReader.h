#pragma once

#include "AgentMonitoring/Core/HookConfigurationDocument.h"
#include "Core/AgentHookProblem.h"
#include "Platform/FileManager.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

namespace vellomark {

// What reading an agent's hook configuration file found.
struct HookConfigurationFile {
    enum class State {
        // Nothing is there (or a link leads nowhere).
        Missing,
        // A folder, a FIFO, a device or a socket stands in the file's place.
        NotRegularFile,
        // Larger than HookConfigurationReader::kMaximumBytes: not read.
        TooLarge,
        // A regular file that could not be read.
        Unreadable,
        // Read, but not a JSON object.
        NotValidJson,
        Read,
    };
    State state = State::Missing;
    // The bytes read (Read and NotValidJson).
    QByteArray data;
    // The document (Read).
    std::optional<HookConfigurationDocument> document;
};

// Reads the agents' hook configuration files through the file manager, and reads a file
// again only when its identity (device, inode, size, modification and change times)
// changed since the last read: a large file costs one read and one parse per change, not
// one per question. A file changed within the last two seconds is read at every question
// (its times may not have moved yet with its next change). Never follows a file that is not a regular one,
// and never reads one larger than kMaximumBytes. Thread-safe; copies of an installer share one reader.
class HookConfigurationReader {
public:
    // The largest configuration file that is read.
    static constexpr qint64 kMaximumBytes =
        qint64(AgentHookProblem::kMaximumConfigurationMegabytes) * 1024 * 1024;

    explicit HookConfigurationReader(std::shared_ptr<const FileManager> files);

    // The file at `path` as it is now (links followed).
    std::shared_ptr<const HookConfigurationFile> read(const QString& path) const;
    // How many times a file's bytes were read (not answered from what was read before).
    int readCount() const;

private:
    struct Entry {
        FileStatus status;
        std::shared_ptr<const HookConfigurationFile> file;
    };

    std::shared_ptr<const FileManager> files_;
    mutable QMutex mutex_;
    mutable QHash<QString, Entry> entries_;
    mutable int readCount_ = 0;
};

} // namespace vellomark
