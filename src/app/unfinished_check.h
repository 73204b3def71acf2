#pragma once

#include <cstddef>

namespace tarnwick {

class SectionHost;

// The check of productions an earlier session started and did not finish
// with (the journal's entries): offered at start, and run from the menu or
// the Command Centre. GUI thread only.
class UnfinishedCheck {
public:
    explicit UnfinishedCheck(SectionHost& host) : host_(host) {}

    // How many productions the journal holds.
    std::size_t pending() const;
    // Asks whether to check them when there are any; No keeps them for the
    // menu's check.
    void offer();
    // Looks them up at the service under a progress window, downloads what is
    // done, asks about the ones never started, and says how it went.
    void run();

private:
    SectionHost& host_;
};

}  // namespace tarnwick
