#pragma once

#include <memory>
#include <string>

#include "fakes/fake_auphonic.h"

namespace tarnwick::testing {

// Lets a test in another process script a FakeAuphonic and read what it
// received: plain HTTP with JSON bodies on 127.0.0.1. The Windows tests under
// Wine cannot build the service (no OpenSSL TLS there), so they reach the
// Linux one this way. Routes:
//   POST /script            {"method", "path", "kind": "close"|"reset"|"reply",
//                            "after_bytes", "status", "body", "times"}
//   POST /reset-handshakes  {"count"}
//   POST /refuse-ranges     {"refuse"}
//   POST /output-size       {"size"}
//   POST /done-production   {"title", "filename", "size"}: its record
//   POST /clear-requests
//   GET  /requests          [{"method", "path", "range", "parts": [sizes]}]
//   GET  /productions       the production identifiers, oldest first
//   GET  /pattern?name=N&size=S  the bytes served for an output file
// A request it cannot read is answered 400. Stops in the destructor.
class FakeAuphonicControl {
public:
    // `service` must outlive the control.
    explicit FakeAuphonicControl(FakeAuphonic& service);
    ~FakeAuphonicControl();
    FakeAuphonicControl(const FakeAuphonicControl&) = delete;
    FakeAuphonicControl& operator=(const FakeAuphonicControl&) = delete;

    std::string origin() const;  // http://127.0.0.1:{port}

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarnwick::testing
