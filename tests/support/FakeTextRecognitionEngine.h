#pragma once

#include "Platform/TextRecognitionEngine.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <variant>

namespace vellomark::test {

// An engine that answers each call from a script: lines to return, a failure to throw, or
// a block until the caller cancels (or the test releases it). Records what it was asked.
class FakeTextRecognitionEngine final : public TextRecognitionEngine {
public:
    struct Block {
        // Ignore cancellation and wait for release() instead.
        bool ignoresCancellation = false;
        std::vector<RecognizedLine> linesWhenReleased;
    };
    using Answer = std::variant<std::vector<RecognizedLine>, TextRecognitionFailure, Block>;

    void push(Answer answer)
    {
        std::lock_guard lock(mutex_);
        script_.push_back(std::move(answer));
    }

    std::optional<std::vector<RecognizedLine>> recognize(const TextRecognitionRequest& request,
                                                         const std::function<bool()>& shouldCancel) override
    {
        Answer answer = std::vector<RecognizedLine>{};
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            if (!script_.empty()) {
                answer = std::move(script_.front());
                script_.pop_front();
            }
        }
        if (auto* lines = std::get_if<std::vector<RecognizedLine>>(&answer)) {
            return *lines;
        }
        if (auto* failure = std::get_if<TextRecognitionFailure>(&answer)) {
            throw *failure;
        }
        const Block block = std::get<Block>(answer);
        running = true;
        std::unique_lock lock(mutex_);
        while (!released_ && (block.ignoresCancellation || !(shouldCancel && shouldCancel()))) {
            wake_.wait_for(lock, std::chrono::milliseconds(1));
        }
        running = false;
        if (!released_) {
            ++stoppedRuns;
            return std::nullopt;
        }
        ++finishedBlockedRuns;
        return block.linesWhenReleased;
    }

    // Lets every blocked call finish with its lines.
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }

    std::vector<TextRecognitionRequest> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    std::atomic<bool> running = false;
    std::atomic<int> stoppedRuns = 0;
    std::atomic<int> finishedBlockedRuns = 0;

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Answer> script_;
    std::vector<TextRecognitionRequest> requests_;
    bool released_ = false;
};

// An engine with models to load and release, as the real one: loading and releasing can
// be held up by the test, run one at a time, and a recognition waits for the models (or
// loads them itself). Counts what it was asked to do.
class FakeModelEngine final : public TextRecognitionEngine {
public:
    std::vector<RecognizedLine> lines;

    std::optional<std::vector<RecognizedLine>> recognize(const TextRecognitionRequest&,
                                                         const std::function<bool()>&) override
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !busy_; });
        if (!loaded) {
            loadLocked(lock);
        }
        ++recognitions;
        return lines;
    }

    bool loadModels() override
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !busy_; });
        if (loaded) {
            return true;
        }
        return loadLocked(lock);
    }

    void releaseModels() override
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !busy_; });
        busy_ = true;
        releasing = true;
        wake_.wait(lock, [this] { return !holdReleases; });
        releasing = false;
        loaded = false;
        ++releases;
        busy_ = false;
        wake_.notify_all();
    }

    // Holding up: loads and releases wait until the test lets them go.
    void setHoldLoads(bool hold)
    {
        std::lock_guard lock(mutex_);
        holdLoads = hold;
        wake_.notify_all();
    }
    void setHoldReleases(bool hold)
    {
        std::lock_guard lock(mutex_);
        holdReleases = hold;
        wake_.notify_all();
    }

    std::atomic<int> loads = 0;
    std::atomic<int> releases = 0;
    std::atomic<int> recognitions = 0;
    std::atomic<bool> loaded = false;
    std::atomic<bool> loading = false;
    std::atomic<bool> releasing = false;
    std::atomic<bool> failLoads = false;

private:
    bool loadLocked(std::unique_lock<std::mutex>& lock)
    {
        busy_ = true;
        loading = true;
        wake_.wait(lock, [this] { return !holdLoads; });
        loading = false;
        ++loads;
        loaded = !failLoads;
        busy_ = false;
        wake_.notify_all();
        return loaded;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    // Stands for the real engine's lock: one load, release or recognition at a time.
    bool busy_ = false;
    bool holdLoads = false;
    bool holdReleases = false;
};

// One line of the given words, each with the given confidence.
inline RecognizedLine line(std::vector<QString> words, double confidence = 0.9, QRect box = {})
{
    RecognizedLine result{{}, confidence, box};
    for (auto& word : words) {
        result.words.push_back({std::move(word), confidence, {}});
    }
    return result;
}

} // namespace vellomark::test
