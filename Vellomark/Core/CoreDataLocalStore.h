#pragma once

#include "Core/AgentRunPersistence.h"
#include "Core/CaptureSessionRecording.h"
#include "Core/PrivacyLogger.h"
#include "Core/TaskStorePersistence.h"
#include "Platform/UserDefaults.h"

#include <QHash>
#include <QPair>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

class SqliteDatabase;

// The local database: one SQLite file ("Vellomark.sqlite" in the application's data
// folder) holding the task list (a TaskRecord and a TaskSourceRecord row per task), the
// agent runs and the capture sessions. The schema is created in code; the file uses
// write-ahead logging, its folder is private to the user (0700) and its files are
// readable by the user alone (0600).
//
// Every save is one transaction, so a process killed at any moment leaves either the old
// or the new state. Commits are synchronised with the disk at each checkpoint of the
// write-ahead log (SQLite's "NORMAL" level): a power cut may take back the last saves,
// never leave a mix. A task save writes only the tasks that changed since the last
// commit; what load() returns is the same as if the whole list had been rewritten.
//
// Failures are never reported to callers: a failed save is logged (one error line) and
// its changes go out with the next successful save; a store that cannot be opened, or
// whose task list cannot be read, logs one error line and from then on keeps nothing, so
// the application runs on what it holds in memory and the file is left as it was.
//
// The first load() that finds no task imports the legacy task list once. The two
// markers in `defaults` ("coreData.local.tasks.storeInitialized.v1",
// "coreData.local.tasks.legacyMigrationCompleted.v1") are set only after a list was
// committed to the file (or when a load finds tasks there), so an import that could not
// be stored is tried again at the next launch.
//
// GUI thread only.
class CoreDataLocalStore final : public TaskStorePersistence,
                                 public AgentRunPersistence,
                                 public CaptureSessionRecording {
public:
    static inline const QString kStoreInitializedKey =
        QStringLiteral("coreData.local.tasks.storeInitialized.v1");
    static inline const QString kLegacyMigrationCompletedKey =
        QStringLiteral("coreData.local.tasks.legacyMigrationCompleted.v1");

    // `storePath` empty: defaultStorePath(). `inMemory`: a private database that writes
    // nothing to disk (the markers in `defaults` still change). Without a
    // `legacyPersistence`, and with `migratesLegacyUserDefaults`, the legacy list is read
    // from `defaults`. `screenCount` tells how many screens are attached (default:
    // none; the application passes its screens).
    CoreDataLocalStore(const QString& storePath, bool inMemory, std::shared_ptr<UserDefaults> defaults,
                       std::shared_ptr<TaskStorePersistence> legacyPersistence = nullptr,
                       bool migratesLegacyUserDefaults = true, PrivacyLogger logger = PrivacyLogger(),
                       std::function<int()> screenCount = {});
    ~CoreDataLocalStore() override;
    CoreDataLocalStore(const CoreDataLocalStore&) = delete;
    CoreDataLocalStore& operator=(const CoreDataLocalStore&) = delete;

    // "<data folder>/Vellomark.sqlite"; creates the folder (0700) when it can.
    static QString defaultStorePath();
    // False once the store could not be opened or its task list could not be read.
    bool isAvailable() const { return db_ != nullptr; }

    // TaskStorePersistence: the stored list in creation order, or nothing when no list
    // was ever stored.
    std::optional<TodoTaskList> load() override;
    void save(const TodoTaskList& tasks) override;

    // AgentRunPersistence
    QList<AgentRun> loadAgentRuns() override;
    void saveAgentRun(const AgentRun& run) override;
    void saveAgentRuns(const QList<AgentRun>& runs) override;

    // CaptureSessionRecording
    QUuid beginCaptureSession(const QString& surface, const QDateTime& startedAt) override;
    void completeCaptureSession(const QUuid& id, const QDateTime& completedAt, quint32 displayID,
                                const QRectF& bounds) override;
    void cancelCaptureSession(const QUuid& id, const QDateTime& completedAt) override;
    void failCaptureSession(const QUuid& id, const QDateTime& completedAt) override;

    // 64 lower-case hex digits: SHA-256 of "display:x:y:width:height", each number
    // rounded half away from zero; width and height are taken without sign.
    static QString selectionHash(quint32 displayID, const QRectF& bounds);

private:
    // The task rows as they are in the file, in the order of the list last saved (or
    // loaded), with what is needed to find the rows that a save must change.
    struct CommittedTasks {
        TodoTaskList tasks;
        QVector<qint64> rowIds;     // the TaskRecord row of each task
        QVector<qint64> listOrders; // each task's rank among the tasks created at its instant
        QHash<QUuid, int> idCounts;
        QHash<qint64, int> creationCounts; // tasks per creation instant (milliseconds)
        bool hasDuplicates = false;

        void index();
    };
    // The rows a small change of the list touches; see planSmallChange().
    struct ChangePlan {
        qsizetype prefix = 0;               // tasks at the start that kept their place
        qsizetype suffix = 0;               // tasks at the end that kept their place
        QVector<QPair<int, int>> rewritten; // (old position, new position), same id
        QVector<int> removed;               // old positions
        QVector<int> inserted;              // new positions
    };
    struct CaptureSession {
        QUuid id;
        QDateTime startedAt;
        std::optional<QDateTime> completedAt;
        QString status;
        qint64 screenCount = 0;
        std::optional<QString> selectionHash;
        std::optional<QString> surface;
    };

    void open(const QString& path, bool inMemory);
    void becomeUnavailable(const QString& event, int code);
    void logFailure(const QString& event, const QString& entity, int code) const;
    CommittedTasks fetchTasks();
    bool replaceTasks(const TodoTaskList& tasks);
    static std::optional<ChangePlan> planSmallChange(const CommittedTasks& old, const TodoTaskList& tasks);
    CommittedTasks applySmallChange(const CommittedTasks& old, const TodoTaskList& tasks,
                                    const ChangePlan& plan);
    CommittedTasks rewriteChangedGroups(const CommittedTasks& old, const TodoTaskList& tasks);
    qint64 insertTask(const TodoTask& task, qint64 listOrder);
    void deleteTask(qint64 rowId, const QUuid& id);
    void writeAgentRuns(const QList<AgentRun>& runs);
    void closeCaptureSession(const QUuid& id, const QDateTime& completedAt, const QString& status,
                             const std::optional<QString>& selectionHash);
    void writeCaptureSession(const CaptureSession& session);
    void setMarkers(const QString& first, const QString& second);

    std::unique_ptr<SqliteDatabase> db_;
    std::shared_ptr<UserDefaults> defaults_;
    std::shared_ptr<TaskStorePersistence> legacyPersistence_;
    PrivacyLogger logger_;
    std::function<int()> screenCount_;
    // The task rows as last committed; absent when unknown (before the first load or
    // after a failed save), and then read again inside the next save.
    std::optional<CommittedTasks> committed_;
    // Writes that failed, retried with the next write of their kind.
    QList<AgentRun> pendingRuns_;
    QHash<QUuid, CaptureSession> pendingSessions_;
};

} // namespace vellomark
