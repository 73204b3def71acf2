#pragma once

namespace tarnwick::platform {

// What a message is, for the platforms that present kinds differently
// (Windows: how a UI Automation notification is queued and how urgent a
// live region is; whether a background notification is due).
enum class AnnouncementKind {
    // A step of work in progress: only the latest one matters.
    progress,
    // A result, a completion or a question: each one is heard.
    outcome,
    // A failure or anything else that asks for the user's attention at once.
    failure,
};

}  // namespace tarnwick::platform
