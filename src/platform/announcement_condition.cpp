// The thread's innermost AnnouncementCondition, shared by every platform's
// announcement area.
#include "platform/announcement_area.h"

namespace tarnwick::platform {

namespace {

thread_local const AnnouncementCondition* t_innermost = nullptr;

}  // namespace

AnnouncementCondition::AnnouncementCondition(std::function<bool()> still_current)
    : still_current_(std::move(still_current)), outer_(t_innermost) {
    t_innermost = this;
}

AnnouncementCondition::~AnnouncementCondition() {
    t_innermost = outer_;
}

std::function<bool()> AnnouncementCondition::current() {
    return t_innermost != nullptr ? t_innermost->still_current_ : std::function<bool()>();
}

}  // namespace tarnwick::platform
