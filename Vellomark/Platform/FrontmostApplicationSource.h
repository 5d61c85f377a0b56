#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace vellomark {

// The application that owns the active window, as the window system names it.
struct FrontmostApplication {
    // The two strings of the window's WM_CLASS: instance and class name.
    QString wmClassInstance;
    QString wmClassName;
    // The window's _NET_WM_PID, when set.
    std::optional<qint64> processID;
    // The file name of that process's executable (without folders), when it can be read.
    std::optional<QString> executableName;

    bool operator==(const FrontmostApplication&) const = default;
};

// What a look at the frontmost application found.
struct FrontmostApplicationReading {
    enum class State {
        Unknown,       // the window system cannot tell (no X11)
        NoApplication, // no active window
        Application,   // `application` owns the active window
    };
    State state = State::Unknown;
    FrontmostApplication application;

    bool operator==(const FrontmostApplicationReading&) const = default;

    static FrontmostApplicationReading unknown() { return {}; }
    static FrontmostApplicationReading none() { return {State::NoApplication, {}}; }
    static FrontmostApplicationReading of(FrontmostApplication application)
    {
        return {State::Application, std::move(application)};
    }
};

// Tells which application is in front. Read afresh at every call; GUI thread only.
class FrontmostApplicationSource {
public:
    virtual ~FrontmostApplicationSource() = default;

    virtual FrontmostApplicationReading frontmostApplication() const = 0;

    // The X11 source on the application's own connection, or one that always answers
    // "unknown" when the application does not run on X11.
    static std::unique_ptr<FrontmostApplicationSource> createForApplication();
};

// The source of a session without X11.
class UnknownFrontmostApplicationSource final : public FrontmostApplicationSource {
public:
    FrontmostApplicationReading frontmostApplication() const override
    {
        return FrontmostApplicationReading::unknown();
    }
};

} // namespace vellomark
