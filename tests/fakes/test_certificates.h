#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::testing {

// A throw-away certificate authority and a server certificate it signed for
// 127.0.0.1 and localhost (and any `extra_dns_names`), written into `folder`
// with the `openssl` command. Throws std::runtime_error when the command fails.
struct TestCertificates {
    explicit TestCertificates(const std::filesystem::path& folder,
                              const std::vector<std::string>& extra_dns_names = {});

    std::filesystem::path ca_file;    // PEM, trust anchor for clients
    std::filesystem::path cert_file;  // PEM, server certificate
    std::filesystem::path key_file;   // PEM, server private key
};

}  // namespace tarnwick::testing
