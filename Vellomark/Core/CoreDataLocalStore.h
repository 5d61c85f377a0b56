#pragma once

#include "Core/AgentRunPersistence.h"
#include "Core/CaptureSessionRecording.h"
#include "Core/LocalStoreSavingProblem.h"
#include "Core/PrivacyLogger.h"
#include "Core/TaskSavePlanner.h"
#include "Core/TaskStorePersistence.h"
#include "Core/UnsavedWork.h"
#include "Platform/UserDefaults.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

class SqliteDatabase;
class SqliteError;

// The local database: one SQLite file ("Vellomark.sqlite" in the application's data
// folder) holding the task list (a TaskRecord and a TaskSourceRecord row per task), the
// agent runs and the capture sessions. The schema (version 1, kept in the file's
// user_version) is created in code when the file is new; an existing file is only read
// until something is saved. The file uses write-ahead logging, its folder is private to
// the user (0700) and its files are readable by the user alone (0600). A symbolic link
// (or anything but a plain file) in the file's place, or in the place of one of its
// companion files ("-wal", "-shm", "-journal"), is never opened, followed or replaced: the
// store then opens nothing, saves nothing in this process and says so from the start
// (savingProblem() is NotAPlainFile, problemFilePath() names the file).
//
// Every save is one transaction, so a process killed at any moment leaves either the old
// or the new state. Commits are synchronised with the disk at each checkpoint of the
// write-ahead log (SQLite's "NORMAL" level): a power cut may take back the last saves,
// never leave a mix. A task save writes only the tasks that changed since the last
// commit (see TaskSavePlanner); when another connection changed the file since, the rows
// are read again first. What load() returns is the same as if the whole list had been
// rewritten.
//
// Failures never reach callers as errors, and nothing held in memory is dropped:
// - A write that fails (a full disk, a file that cannot be written or opened) is logged,
//   its changes stay pending and go out with the next save, which first reopens the file
//   or creates its schema when needed. savingProblem() says so meanwhile.
// - A file from a newer version (user_version above 1) is opened read-only: its tasks are
//   shown, nothing is ever written to it.
// - A damaged file (or one that is no database) is moved aside as
//   "Vellomark.sqlite.corrupt-<UTC time>" (never deleted), a new file takes its place and
//   every row SQLite can still read is copied into it.
// - A task list that cannot be read for another reason is never saved over: the store
//   stops using the file for the rest of the process.
//
// The first load() that finds no task imports the legacy task list once. The store
// markers ("coreData.local.tasks.storeInitialized.v1" and
// "coreData.local.tasks.legacyMigrationCompleted.v1") are kept as SettingRecord rows in
// the file, written in the transaction that stores a list (an import included), and
// copied to `defaults`, where older versions kept them and where they are still read.
//
// GUI thread only (it may be built and loaded on another thread, see DatabasePreload).
class CoreDataLocalStore final : public QObject,
                                 public TaskStorePersistence,
                                 public AgentRunPersistence,
                                 public CaptureSessionRecording {
    Q_OBJECT

public:
    static constexpr qint64 kSchemaVersion = 1;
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
    // False while the file is not open, and for good once its task list could not be read.
    bool isAvailable() const;
    // Why saves are not reaching the file; None while they do.
    LocalStoreSavingProblem savingProblem() const { return savingProblem_; }
    // The database file; empty for an in-memory store.
    const QString& filePath() const { return path_; }
    // The file the user has to act on: the database's or companion file's place that holds a
    // link or no plain file, else the database file.
    const QString& problemFilePath() const { return refusedFile_.isEmpty() ? path_ : refusedFile_; }

    // Writes what is still pending once more (the quit's last save) and says what did not
    // reach the file even so (settings not counted): the tasks counted are those the next
    // start would not show as they are now. While no list was ever stored, that start shows
    // `shownWhenNoneStored` (the sample tasks of a first start) again: those of them left as
    // they were lose nothing.
    UnsavedWork saveAgain(const TodoTaskList& shownWhenNoneStored = {});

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

signals:
    // savingProblem() changed: saves started failing, or reach the file again.
    void savingProblemChanged(LocalStoreSavingProblem problem);

private:
    struct CaptureSession {
        QUuid id;
        QDateTime startedAt;
        std::optional<QDateTime> completedAt;
        QString status;
        qint64 screenCount = 0;
        std::optional<QString> selectionHash;
        std::optional<QString> surface;
    };
    // Rows whose write has not reached the file yet, each in its newest version.
    template <typename Row> class PendingRows {
    public:
        void put(const Row& row);
        const Row* find(const QUuid& id) const;
        const QList<Row>& rows() const { return rows_; }
        bool isEmpty() const { return rows_.isEmpty(); }
        void clear() { rows_.clear(); }

    private:
        QList<Row> rows_;
    };

    // False once the file is known never to be written again in this process.
    bool acceptsWrites() const { return !listUnreadable_ && !newerVersion_ && !notAPlainFile_; }
    void open(bool mayMoveAside);
    void createSchema();
    bool ensureWritable();
    void moveAsideAndSalvage(int code);
    void stopUsingFile(const QString& event, int code);
    void handleError(const QString& event, const QString& entity, const SqliteError& error);
    void logFailure(const QString& event, const QString& entity, int code) const;
    void setSavingProblem(LocalStoreSavingProblem problem);
    void refuseFile(const QString& file, const QString& kind);

    void readTasks();
    StoredTaskRows fetchTasks();
    bool markersStored();
    void writePending();
    UnsavedWork unsavedWork(const TodoTaskList& shownWhenNoneStored);
    // Whether a list was ever stored: load() then never returns nothing.
    bool listEverStored();
    bool writeTasks(const TodoTaskList& tasks);
    template <typename Row>
    bool writeRows(PendingRows<Row>& pending, const QString& entity,
                   void (CoreDataLocalStore::*writeRow)(const Row&));
    qint64 insertTask(const TodoTask& task, qint64 listOrder);
    void deleteTask(qint64 rowId, const QUuid& id);
    void writeMarkers();
    void copyMarkersToDefaults();
    void upsertAgentRun(const AgentRun& run);
    void upsertCaptureSession(const CaptureSession& session);
    void closeCaptureSession(const QUuid& id, const QDateTime& completedAt, const QString& status,
                             const std::optional<QString>& selectionHash);

    QString path_; // empty for an in-memory store
    std::unique_ptr<SqliteDatabase> db_;
    std::shared_ptr<UserDefaults> defaults_;
    std::shared_ptr<TaskStorePersistence> legacyPersistence_;
    PrivacyLogger logger_;
    std::function<int()> screenCount_;

    bool newerVersion_ = false;   // the file is read, never written
    bool notAPlainFile_ = false;  // a link or no plain file: never opened
    QString refusedFile_;         // that link's or file's place
    bool schemaPending_ = false;  // a new file whose schema could not be written yet
    bool listUnreadable_ = false; // the file is no longer used
    bool markersInFile_ = false;  // the markers are known to be stored in the file
    // The task rows as last read or committed, with the file's data_version at that time;
    // absent when unknown, and then read again inside the next save.
    std::optional<StoredTaskRows> committed_;
    qint64 dataVersion_ = 0;
    // Writes that have not reached the file, retried with every later write.
    std::optional<TodoTaskList> pendingTasks_;
    PendingRows<AgentRun> pendingRuns_;
    PendingRows<CaptureSession> pendingSessions_;
    LocalStoreSavingProblem savingProblem_ = LocalStoreSavingProblem::None;
};

} // namespace vellomark
