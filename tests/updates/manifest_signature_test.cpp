#include "updates/manifest_signature.h"

#include <gtest/gtest.h>

#include "signing_key.h"

namespace tarnwick {
namespace {

TEST(ManifestSignature, AcceptsOnlyTheSignerOfTheExactBytes) {
    const testing::SigningKey signer;
    const testing::SigningKey stranger;
    const std::string manifest = R"({"product": "Tarnwick"})";
    const std::string signature = signer.sign(manifest);
    EXPECT_TRUE(valid_signature(manifest, signature, signer.public_hex));

    std::string upper_key = signer.public_hex;
    for (char& c : upper_key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(valid_signature(manifest, signature, upper_key));

    EXPECT_FALSE(valid_signature(manifest + " ", signature, signer.public_hex));
    EXPECT_FALSE(valid_signature(manifest, stranger.sign(manifest), signer.public_hex));
    std::string flipped = signature;
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    EXPECT_FALSE(valid_signature(manifest, flipped, signer.public_hex));
    EXPECT_FALSE(valid_signature(manifest, signature.substr(0, 63), signer.public_hex));
    EXPECT_FALSE(valid_signature(manifest, signature + "x", signer.public_hex));
    EXPECT_FALSE(valid_signature(manifest, "", signer.public_hex));
    EXPECT_FALSE(valid_signature(manifest, signature, ""));
    EXPECT_FALSE(valid_signature(manifest, signature, signer.public_hex.substr(2)));
    EXPECT_FALSE(valid_signature(manifest, signature, "zz" + signer.public_hex.substr(2)));
}

}  // namespace
}  // namespace tarnwick
