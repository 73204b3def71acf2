/*
 * Tests valid_signature with a message, a raw signature and a public key in hex. The first test
 * signs with generated keys and then spoils one input at a time; the second has the openssl
 * command make the key and signature, so both sides must agree on the formats.
 */
#include "updates/manifest_signature.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "signing_key.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

TEST(ManifestSignature, AcceptsOnlyTheSignerOfTheExactBytes) {
    const testing::SigningKey signer;
    const testing::SigningKey stranger;
    const std::string manifest = R"({"product": "Tarnwick"})";
    const std::string signature = signer.sign(manifest);
    EXPECT_TRUE(valid_signature(manifest, signature, signer.public_hex));

    // The key's hex digits may be in either case.
    std::string upper_key = signer.public_hex;
    for (char& c : upper_key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(valid_signature(manifest, signature, upper_key));

    EXPECT_FALSE(valid_signature(manifest + " ", signature, signer.public_hex));
    EXPECT_FALSE(valid_signature(manifest, stranger.sign(manifest), signer.public_hex));
    std::string flipped = signature;
    // Flips a single bit and keeps the length, so the refusal comes from the signature's value.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    EXPECT_FALSE(valid_signature(manifest, flipped, signer.public_hex));
    // An Ed25519 signature has 64 bytes; one less, one more or none must give false.
    EXPECT_FALSE(valid_signature(manifest, signature.substr(0, 63), signer.public_hex));
    EXPECT_FALSE(valid_signature(manifest, signature + "x", signer.public_hex));
    EXPECT_FALSE(valid_signature(manifest, "", signer.public_hex));
    EXPECT_FALSE(valid_signature(manifest, signature, ""));
    // Dropping two digits leaves a key one byte short, while the "zz" key below has the full
    // length but is not hex.
    EXPECT_FALSE(valid_signature(manifest, signature, signer.public_hex.substr(2)));
    EXPECT_FALSE(valid_signature(manifest, signature, "zz" + signer.public_hex.substr(2)));
}

// The release procedure in docs/updates.md, run with the openssl command:
// its key and signature are what the program accepts.
TEST(ManifestSignature, DocumentedOpensslProcedureIsAccepted) {
    testing::TempDir dir;
    // Quoted for the shell, since the path is placed in a command line.
    const std::string folder = "'" + dir.path().string() + "'";
    const std::string manifest = "{\"product\": \"Tarnwick\", \"schema\": 1}\n";
    std::ofstream(dir / "updates.json", std::ios::binary) << manifest;
    // The raw key is the last 32 bytes of the DER form; od and tr turn them into 64 hex digits
    // without spaces or a line break. With -rawin openssl signs the file's content itself.
    const std::string commands =
        "cd " + folder +
        " && openssl genpkey -algorithm ed25519 -out update-signing.key"
        " && openssl pkey -in update-signing.key -pubout -outform DER | tail -c 32 | od -An -tx1 | tr -d ' "
        "\\n'"
        " > public.hex"
        " && openssl pkeyutl -sign -inkey update-signing.key -rawin -in updates.json -out updates.json.sig";
    // Stops here on failure, as the files read below would not exist.
    ASSERT_EQ(std::system((commands + " 2>/dev/null").c_str()), 0);
    const auto read = [&](const char* name) {
        // Binary mode, because the signature is raw bytes and not text.
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string public_hex = read("public.hex");
    EXPECT_EQ(public_hex.size(), 64u);
    EXPECT_TRUE(valid_signature(manifest, read("updates.json.sig"), public_hex));
    EXPECT_FALSE(valid_signature(manifest + " ", read("updates.json.sig"), public_hex));
}

}  // namespace
}  // namespace tarnwick
