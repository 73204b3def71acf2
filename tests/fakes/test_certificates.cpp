#include "fakes/test_certificates.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace tarnwick::testing {

namespace {

std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("Test certificate command failed: " + command);
    }
}

}  // namespace

TestCertificates::TestCertificates(const std::filesystem::path& folder,
                                   const std::vector<std::string>& extra_dns_names,
                                   const GivenAuthority* authority)
    : ca_file(authority ? authority->certificate : folder / "test-ca.pem"),
      cert_file(folder / "server.pem"),
      key_file(folder / "server.key") {
    std::filesystem::create_directories(folder);
    const auto ca_key = authority ? authority->key : folder / "test-ca.key";
    const auto request = folder / "server.csr";
    const auto extensions = folder / "server.ext";
    std::string names = "IP:127.0.0.1,DNS:localhost";
    for (const auto& name : extra_dns_names) names += ",DNS:" + name;
    std::ofstream(extensions) << "subjectAltName=" << names
                              << "\n"
                                 "basicConstraints=CA:FALSE\n"
                                 "keyUsage=digitalSignature\n"
                                 "extendedKeyUsage=serverAuth\n";
    const std::string curve = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    if (!authority) {
        run("openssl req -x509" + curve + " -keyout " + quoted(ca_key) + " -out " + quoted(ca_file) +
            " -days 2 -subj '/CN=Tarnwick Test CA'"
            " -addext 'basicConstraints=critical,CA:TRUE' -addext 'keyUsage=critical,keyCertSign,cRLSign'");
    }
    run("openssl req" + curve + " -keyout " + quoted(key_file) + " -out " + quoted(request) +
        " -subj '/CN=127.0.0.1'");
    run("openssl x509 -req -in " + quoted(request) + " -CA " + quoted(ca_file) + " -CAkey " + quoted(ca_key) +
        " -CAserial " + quoted(folder / "test-ca.srl") + " -CAcreateserial -days 2 -out " +
        quoted(cert_file) + " -extfile " + quoted(extensions));
}

}  // namespace tarnwick::testing
