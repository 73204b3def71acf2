#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::testing {

// A certificate authority made beforehand (PEM files), for a client that must
// trust it before the server starts.
struct GivenAuthority {
    std::filesystem::path certificate;
    std::filesystem::path key;
};

// A server certificate for 127.0.0.1 and localhost (and any
// `extra_dns_names`), signed by a throw-away certificate authority made here
// or by `authority` when given, written into `folder` with the `openssl`
// command. Throws std::runtime_error when the command fails.
struct TestCertificates {
    explicit TestCertificates(const std::filesystem::path& folder,
                              const std::vector<std::string>& extra_dns_names = {},
                              const GivenAuthority* authority = nullptr);

    std::filesystem::path ca_file;    // PEM, trust anchor for clients
    std::filesystem::path cert_file;  // PEM, server certificate
    std::filesystem::path key_file;   // PEM, server private key
};

}  // namespace tarnwick::testing
