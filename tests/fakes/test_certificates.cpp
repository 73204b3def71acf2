/*
 * Makes a short-lived server certificate by running the `openssl` program through the shell, then
 * reads certificates back with the OpenSSL library to judge their signatures. The constructor
 * settles the file names, makes an authority unless one was given, creates the server key with a
 * signing request, and last has the authority sign that request. The order matters, since the
 * signing command reads the files written before it.
 */
#include "fakes/test_certificates.h"

#include <openssl/ecdsa.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace tarnwick::testing {

namespace {

// Keeps spaces in a path from splitting the shell command. The path must not itself contain a
// single quote, which would end the quoting early.
std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// The command's output is discarded, so the exception carries the whole command line, which can be
// run by hand to see the cause.
void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("Test certificate command failed: " + command);
    }
}

// Whether the certificate in `pem` carries an ECDSA signature whose r or s is
// shorter than 32 bytes. Wine's certificate chain check (so Schannel under
// Wine) refuses such a signature as not valid, and one in 128 has one.
bool short_signature(const std::filesystem::path& pem) {
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(pem.c_str(), "r"), &std::fclose);
    if (!file) return false;
    std::unique_ptr<X509, decltype(&X509_free)> certificate(
        PEM_read_X509(file.get(), nullptr, nullptr, nullptr), &X509_free);
    if (!certificate || X509_get_signature_nid(certificate.get()) != NID_ecdsa_with_SHA256) return false;
    const ASN1_BIT_STRING* signature = nullptr;
    X509_get0_signature(&signature, nullptr, certificate.get());
    // d2i_ECDSA_SIG advances the pointer it is given, so it gets a copy; the bytes still belong to
    // `certificate`.
    const unsigned char* data = signature->data;
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> values(
        d2i_ECDSA_SIG(nullptr, &data, signature->length), &ECDSA_SIG_free);
    // BN_num_bytes leaves out leading zero bytes: an r whose top byte of 32 is zero counts 31 and
    // so is short.
    return values && (BN_num_bytes(ECDSA_SIG_get0_r(values.get())) < 32 ||
                      BN_num_bytes(ECDSA_SIG_get0_s(values.get())) < 32);
}

// Runs `command`, which writes the certificate `pem`, until its signature is
// one Wine takes (each signature is made with a new random number).
void make_certificate(const std::string& command, const std::filesystem::path& pem) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Each attempt overwrites the last one's files. For the authority that includes its key,
        // so key and certificate stay a pair.
        run(command);
        if (!short_signature(pem)) return;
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
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // `openssl` reads it.
    std::ofstream(extensions) << "subjectAltName=" << names
                              << "\n"
                                 "basicConstraints=CA:FALSE\n"
                                 "keyUsage=digitalSignature\n"
                                 "extendedKeyUsage=serverAuth\n";
    const std::string curve = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    if (!authority) {
        make_certificate("openssl req -x509" + curve + " -keyout " + quoted(ca_key) + " -out " +
                             quoted(ca_file) +
                             " -days 2 -subj '/CN=Tarnwick Test CA'"
                             " -addext 'basicConstraints=critical,CA:TRUE' -addext "
                             "'keyUsage=critical,keyCertSign,cRLSign'",
                         ca_file);
    }
    run("openssl req" + curve + " -keyout " + quoted(key_file) + " -out " + quoted(request) +
        " -subj '/CN=127.0.0.1'");
    // The serial file is named explicitly so that it lands in `folder` even when the authority's
    // own files lie elsewhere.
    make_certificate("openssl x509 -req -in " + quoted(request) + " -CA " + quoted(ca_file) + " -CAkey " +
                         quoted(ca_key) + " -CAserial " + quoted(folder / "test-ca.srl") +
                         " -CAcreateserial -days 2 -out " + quoted(cert_file) + " -extfile " +
                         quoted(extensions),
                     cert_file);
}

}  // namespace tarnwick::testing
