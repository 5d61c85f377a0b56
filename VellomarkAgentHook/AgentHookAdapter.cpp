/*
 * Turns the JSON text of one agent hook into an envelope, or throws to refuse it. envelope()
 * drives the work: it parses the text, maps the hook's name to an event, turns nested agents away,
 * finds the session, and only then fills the record. Key tables list, for each agent, where a
 * value may stand, and firstTextValue() takes the first that holds text. Those look-ups return
 * views into the parsed payload, so the payload has to outlive them; what goes into the envelope
 * is a copy or a digest.
 */
#include "AgentHookAdapter.h"

#include "UnicodeText.h"

#include <nlohmann/json.hpp>
// The digest functions themselves, without the algorithm look-up of the EVP interface: that
// builds OpenSSL's table of every algorithm first, which costs the helper more than all its
// own work at every event.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <array>
#include <span>
#include <vector>

namespace vellomark::agenthook {

namespace {

using Keys = std::span<const std::string_view>;

constexpr std::string_view eventNameKeys[] = {"hook_event_name", "event_name", "event"};
constexpr std::string_view promptKeys[] = {"prompt", "user_prompt"};
constexpr std::string_view workingFolderKeys[] = {"cwd", "workspace"};
constexpr std::string_view cursorStopStatusKeys[] = {"status"};
// The order matters: a session end that carries both "reason" and "status" is judged by "reason"
// alone.
constexpr std::string_view cursorSessionEndStatusKeys[] = {"reason", "final_status", "status"};
constexpr std::string_view nestedAgentKindKeys[] = {"agent_type", "agent_role"};

constexpr std::string_view claudeSessionKeys[] = {"session_id"};
constexpr std::string_view codexSessionKeys[] = {"session_id", "thread_id", "conversation_id"};
constexpr std::string_view cursorSessionKeys[] = {"conversation_id", "session_id"};
constexpr std::string_view claudeTurnKeys[] = {"prompt_id", "turn_id"};
constexpr std::string_view codexTurnKeys[] = {"turn_id", "prompt_id"};
constexpr std::string_view cursorTurnKeys[] = {"generation_id", "turn_id"};

// Lower-cased hook names that stand for one event whatever the payload holds; Cursor's
// "stop" and "sessionend" depend on the status they carry.
struct FixedEvent {
    AgentHookProvider provider;
    std::string_view name;
    AgentHookEvent event;
};

// Names must be written in lower case, because normalizedEvent() lower-cases the payload's name
// before comparing: "Stop" from Codex becomes "stop" and gives completed. Apart from Cursor's two
// status-dependent names, a hook without a row for its provider is refused.
constexpr FixedEvent fixedEvents[] = {
    {AgentHookProvider::claudeCode, "userpromptsubmit", AgentHookEvent::started},
    {AgentHookProvider::claudeCode, "stop", AgentHookEvent::completed},
    {AgentHookProvider::claudeCode, "stopfailure", AgentHookEvent::failed},
    {AgentHookProvider::claudeCode, "sessionend", AgentHookEvent::sessionEnded},
    {AgentHookProvider::codex, "userpromptsubmit", AgentHookEvent::started},
    {AgentHookProvider::codex, "stop", AgentHookEvent::completed},
    // Newer Codex versions end an interrupted turn (Ctrl-C, Esc) with "Interrupt", carrying
    // the turn's id, and the session with "SessionEnd".
    {AgentHookProvider::codex, "interrupt", AgentHookEvent::cancelled},
    {AgentHookProvider::codex, "sessionend", AgentHookEvent::sessionEnded},
    {AgentHookProvider::cursor, "beforesubmitprompt", AgentHookEvent::started},
};

// Where each agent keeps its session and turn identifiers, in order of preference.
struct IdentityKeys {
    Keys session;
    Keys turn;
};

// The returned spans point at the constant arrays above, which last as long as the program. Claude
// Code's keys also serve as the result for a value outside the enumeration.
IdentityKeys identityKeys(AgentHookProvider provider)
{
    switch (provider) {
    case AgentHookProvider::codex:
        return {codexSessionKeys, codexTurnKeys};
    case AgentHookProvider::cursor:
        return {cursorSessionKeys, cursorTurnKeys};
    case AgentHookProvider::claudeCode:
        break;
    }
    return {claudeSessionKeys, claudeTurnKeys};
}

// A key's text value: a JSON string of at least one character, used unchanged.
std::optional<std::string_view> textValue(const nlohmann::json& payload, std::string_view key)
{
    const auto found = payload.find(key);
    // A number, null or nested value counts as absent, so the caller can go on to its next key.
    if (found == payload.end() || !found->is_string()) {
        return std::nullopt;
    }
    // Taken by reference, so the returned view points into `payload` and ends with it.
    const auto& text = found->get_ref<const std::string&>();
    if (text.empty()) {
        return std::nullopt;
    }
    return std::string_view(text);
}

// An unusable value does not stop the search: for Codex, an empty "session_id" beside "thread_id":
// "t1" gives "t1".
std::optional<std::string_view> firstTextValue(const nlohmann::json& payload, Keys keys)
{
    for (const auto key : keys) {
        if (auto value = textValue(payload, key)) {
            return value;
        }
    }
    return std::nullopt;
}

// The lines of `text`, each with its control characters removed and trimmed.
std::vector<std::string> cleanedLines(std::string_view text)
{
    std::vector<std::string> cleaned;
    for (const auto line : unicode::splitLines(text)) {
        // Lines that end up empty are kept too, so an index here names the same line as in
        // splitLines(text); codexWrappedRequestTitle() relies on that.
        cleaned.emplace_back(unicode::trimmingWhiteSpace(AgentHookAdapter::sanitisedLine(line)));
    }
    return cleaned;
}

// The last component of a file path; a trailing "/" does not count, and a path made only
// of "/" has the component "/".
std::string_view lastPathComponent(std::string_view path)
{
    const auto end = path.find_last_not_of('/');
    if (end == std::string_view::npos) {
        return path.empty() ? path : std::string_view("/");
    }
    // For "/work/notes/" the last character that is no slash is at 10, which leaves "/work/notes";
    // its last slash is at 5, so the result is "notes".
    const auto trimmed = path.substr(0, end + 1);
    const auto slash = trimmed.rfind('/');
    return slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
}

} // namespace

const char* AgentHookAdapterError::what() const noexcept
{
    switch (code_) {
    case Code::invalidJSON:
        return "hook payload is not a JSON object";
    case Code::unsupportedEvent:
        return "hook event is not forwarded";
    case Code::missingSessionIdentifier:
        return "hook payload names no session";
    }
    return "hook payload refused";
}

AgentHookAdapter::AgentHookAdapter(Now now) : now(std::move(now))
{
}

// The checks run in a fixed order, so a payload with several faults is refused for the first: not
// an object, then an event that is not forwarded or a nested agent, then no session. A missing
// turn, title or workspace name is no reason to refuse. The origin fields stay unset here.
AgentHookEnvelopeV1 AgentHookAdapter::envelope(std::string_view bytes, AgentHookProvider provider) const
{
    // The last argument turns parse exceptions off, so malformed text reaches the object check
    // instead of leaving as a library exception.
    nlohmann::json payload = nlohmann::json::parse(bytes, nullptr, false);
    if (!payload.is_object()) {
        // Parse failures come back as a discarded value, which is no object either.
        throw AgentHookAdapterError(AgentHookAdapterError::Code::invalidJSON);
    }
    const auto event = normalizedEvent(provider, payload);
    if (!event || isExplicitNestedAgent(payload)) {
        throw AgentHookAdapterError(AgentHookAdapterError::Code::unsupportedEvent);
    }
    const auto session = firstTextValue(payload, identityKeys(provider).session);
    if (!session) {
        throw AgentHookAdapterError(AgentHookAdapterError::Code::missingSessionIdentifier);
    }
    const auto turn = turnIdentifier(provider, payload);

    std::optional<std::string> title;
    // Only the start of a turn gets a title; a prompt sent with another event is ignored.
    if (*event == AgentHookEvent::started) {
        if (const auto prompt = firstTextValue(payload, promptKeys)) {
            // A wrapped prompt without a request header gets no title, rather than having its
            // attachment header used as one.
            if (provider == AgentHookProvider::codex && isCodexAttachmentWrappedPrompt(*prompt)) {
                title = codexWrappedRequestTitle(*prompt, maximumCharacters);
            } else {
                title = firstNonemptySanitisedLine(*prompt, maximumCharacters);
            }
        }
    }

    AgentHookEnvelopeV1 envelope;
    envelope.schemaVersion = 1;
    envelope.provider = provider;
    envelope.event = *event;
    envelope.sessionHash = sha256(*session);
    if (turn) {
        envelope.turnHash = sha256(*turn);
    }
    envelope.title = std::move(title);
    envelope.workspaceName = workspaceName(provider, payload);
    // Read after the checks, so a refused payload never calls the clock.
    envelope.occurredAt = now();
    if (*event == AgentHookEvent::failed) {
        envelope.errorKind = std::string(failureErrorKind);
    }
    return envelope;
}

// Looks the lower-cased name up in the fixed table first, then lets the status decide for Cursor's
// two open names. No name, or one unknown for this provider, gives null, which envelope() turns
// into a refusal.
std::optional<AgentHookEvent> AgentHookAdapter::normalizedEvent(AgentHookProvider provider,
                                                                const Payload& payload)
{
    const auto name = firstTextValue(payload, eventNameKeys);
    if (!name) {
        return std::nullopt;
    }
    const std::string lower = unicode::lowercased(*name);
    for (const auto& fixed : fixedEvents) {
        if (fixed.provider == provider && fixed.name == lower) {
            return fixed.event;
        }
    }
    if (provider == AgentHookProvider::cursor && lower == "stop") {
        // The two names differ in what an absent or unrecognised status means: failed for a stop,
        // cancelled for a session end.
        return cursorTerminalEvent(firstTextValue(payload, cursorStopStatusKeys), AgentHookEvent::failed);
    }
    if (provider == AgentHookProvider::cursor && lower == "sessionend") {
        return cursorTerminalEvent(firstTextValue(payload, cursorSessionEndStatusKeys),
                                   AgentHookEvent::cancelled);
    }
    return std::nullopt;
}

// Compares the whole status without regard to case: "Window_Close" gives cancelled, while
// "timeout" matches nothing and gives `unknown`, the caller's choice.
AgentHookEvent AgentHookAdapter::cursorTerminalEvent(std::optional<std::string_view> value,
                                                     AgentHookEvent unknown)
{
    if (!value) {
        return unknown;
    }
    const std::string lower = unicode::lowercased(*value);
    if (lower == "completed") {
        return AgentHookEvent::completed;
    }
    for (const std::string_view cancelled :
         {"aborted", "cancelled", "canceled", "window_close", "user_close"}) {
        if (lower == cancelled) {
            return AgentHookEvent::cancelled;
        }
    }
    if (lower == "error" || lower == "failed") {
        return AgentHookEvent::failed;
    }
    return unknown;
}

// One marker is enough to make the payload a nested agent's, and envelope() then refuses it
// whatever its event.
bool AgentHookAdapter::isExplicitNestedAgent(const Payload& payload)
{
    const auto marker = payload.find("is_subagent");
    // get<bool>() throws on other JSON types, so the type is tested first; the text "true" does
    // not count as a marker.
    if (marker != payload.end() && marker->is_boolean() && marker->get<bool>()) {
        return true;
    }
    if (textValue(payload, "parent_agent_id") || textValue(payload, "subagent_id")) {
        return true;
    }
    if (const auto kind = firstTextValue(payload, nestedAgentKindKeys)) {
        const std::string lower = unicode::lowercased(*kind);
        // "subagent" may stand anywhere in the kind, as in "code-subagent", but "worker" must be
        // all of it, so "coworker" does not match.
        return lower.find("subagent") != std::string::npos || lower == "worker";
    }
    return false;
}

std::optional<std::string> AgentHookAdapter::turnIdentifier(AgentHookProvider provider,
                                                            const Payload& payload)
{
    if (const auto turn = firstTextValue(payload, identityKeys(provider).turn)) {
        return std::string(*turn);
    }
    return std::nullopt;
}

// The header may be on any line, but must be the whole line once control characters and outer
// white space are gone.
bool AgentHookAdapter::isCodexAttachmentWrappedPrompt(std::string_view text)
{
    for (const auto& line : cleanedLines(text)) {
        if (line == codexAttachmentHeader) {
            return true;
        }
    }
    return false;
}

// Finds the first request header among the cleaned lines and makes the title from the raw lines
// after it. With the lines "## My request for Codex:", "" and "Fix the login", the header is at 0,
// the rest is joined as "\nFix the login", and the title is "Fix the login".
std::optional<std::string> AgentHookAdapter::codexWrappedRequestTitle(std::string_view text,
                                                                      std::size_t maximumCharacters)
{
    const auto raw = unicode::splitLines(text);
    const auto cleaned = cleanedLines(text);
    for (std::size_t index = 0; index < cleaned.size(); ++index) {
        if (cleaned[index] != codexRequestHeader) {
            continue;
        }
        // A header on the last line has no request after it.
        if (index + 1 == raw.size()) {
            return std::nullopt;
        }
        std::string request;
        for (std::size_t later = index + 1; later < raw.size(); ++later) {
            if (later > index + 1) {
                request += '\n';
            }
            request += raw[later];
        }
        // The raw lines go in because this call cleans each line itself. Later request headers are
        // plain text to it.
        return firstNonemptySanitisedLine(request, maximumCharacters);
    }
    return std::nullopt;
}

std::optional<std::string> AgentHookAdapter::firstNonemptySanitisedLine(std::string_view text,
                                                                        std::size_t maximumCharacters)
{
    for (const auto line : unicode::splitLines(text)) {
        // Control characters go before the trimming, since removing them can bring white space to
        // the ends or leave nothing. The length limit comes last, so neither uses it up.
        const std::string sanitised = sanitisedLine(line);
        const std::string_view trimmed = unicode::trimmingWhiteSpace(sanitised);
        if (!trimmed.empty()) {
            return unicode::prefixCharacters(trimmed, maximumCharacters);
        }
    }
    return std::nullopt;
}

std::string AgentHookAdapter::sanitisedLine(std::string_view line)
{
    return unicode::removingControlCharacters(line);
}

// Gives 64 lower-case hexadecimal digits, two for each of the 32 digest bytes.
std::string AgentHookAdapter::sha256(std::string_view text)
{
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256_CTX context;
    if (SHA256_Init(&context) != 1 || SHA256_Update(&context, text.data(), text.size()) != 1 ||
        SHA256_Final(digest.data(), &context) != 1) {
        // This is not an AgentHookAdapterError, so a caller that handles only refusals does not
        // catch it.
        throw AgentHookEncodingError("SHA-256 unavailable");
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string written;
    written.reserve(digest.size() * 2);
    for (const unsigned char byte : digest) {
        // High half first: the byte 0xa7 is written as "a7".
        written += hex[byte >> 4];
        written += hex[byte & 0x0f];
    }
    return written;
}

// Takes the folder's last path component, cleaned and cut like a title, so the rest of the path
// stays out of the envelope.
std::optional<std::string> AgentHookAdapter::workspaceName(AgentHookProvider provider, const Payload& payload)
{
    std::optional<std::string_view> folder;
    const auto roots = payload.find("workspace_roots");
    // For Cursor an array of roots settles the matter: its first non-empty text is used, and an
    // array without one gives no name, even when "cwd" is set. When the roots are missing or not
    // an array, the working folder keys are used.
    if (provider == AgentHookProvider::cursor && roots != payload.end() && roots->is_array()) {
        for (const auto& root : *roots) {
            if (root.is_string() && !root.get_ref<const std::string&>().empty()) {
                folder = root.get_ref<const std::string&>();
                break;
            }
        }
    } else {
        folder = firstTextValue(payload, workingFolderKeys);
    }
    if (!folder) {
        return std::nullopt;
    }
    const auto component = lastPathComponent(*folder);
    // The root folder has no name of its own to show.
    if (component.empty() || component == "/") {
        return std::nullopt;
    }
    return firstNonemptySanitisedLine(component, maximumCharacters);
}

} // namespace vellomark::agenthook
