#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "service/auphonic_client.h"

namespace tarnwick::testing {

// The Linux local test service as the tests under Wine reach it: its API over
// HTTPS on localhost (Schannel matches the certificate's DNS name only), its
// control (tests/fakes/fake_auphonic_control.h) over plain HTTP.
// scripts/windows/test-core.sh starts it and names it in
// TARNWICK_TEST_SERVICE_API, TARNWICK_TEST_SERVICE_CA (a Windows path) and
// TARNWICK_TEST_SERVICE_CONTROL. Each call throws std::runtime_error when the
// control does not answer 200.
class RemoteService {
public:
    // Empty when the variables are not set.
    static std::optional<RemoteService> from_environment();

    const ServiceEndpoint& endpoint() const { return endpoint_; }

    // The next `times` requests (-1: every one) of `method` to `path` (relative
    // to the API base, or absolute as "/download/...") are closed quietly
    // ("close") or reset ("reset") after `after_bytes` of the upload's body
    // or the download.
    void cut(const std::string& method, const std::string& path, const std::string& kind,
             std::uint64_t after_bytes, int times = 1);
    // The next such request is answered with `status` and `body`.
    void reply(const std::string& method, const std::string& path, int status, const nlohmann::json& body);
    // The next `count` TLS handshakes are reset as the client's greeting arrives.
    void reset_handshakes(int count);
    void refuse_ranges(bool refuse);
    void set_output_size(std::uint64_t size);
    void clear_requests();
    // A finished production with one output file of `size` bytes; its record.
    nlohmann::json add_done_production(const std::string& title, const std::string& filename,
                                       std::uint64_t size);

    // Each request received since the last clear: method, path, range, parts (sizes).
    nlohmann::json requests() const;
    std::vector<std::string> production_uuids() const;
    // The bytes the service sends for the output file `name` of `size` bytes.
    std::string pattern_content(const std::string& name, std::uint64_t size) const;

private:
    RemoteService(ServiceEndpoint endpoint, std::string control);
    std::string call(const std::string& path, const std::optional<nlohmann::json>& order) const;

    ServiceEndpoint endpoint_;
    std::string control_;
};

}  // namespace tarnwick::testing
