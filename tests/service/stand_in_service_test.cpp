// The local test service standing in for a named host, as the Windows
// keyboard test runs it: its certificate comes from an authority the client
// was given beforehand, and its addresses carry the name.
#include <gtest/gtest.h>

#include "fakes/fake_auphonic.h"
#include "service/auphonic_client.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::FakeAuphonic;
using testing::GivenAuthority;
using testing::TestCertificates;

TEST(StandInService, SignsWithTheGivenAuthorityAndNamesItsHostInEveryAddress) {
    testing::TempDir dir;
    // Two authorities made beforehand: the one the service is given, and one
    // that a client must not get through with.
    const TestCertificates given(dir / "given");
    const TestCertificates other(dir / "other");
    FakeAuphonic service(dir / "service", 0,
                         {"localhost", GivenAuthority{given.ca_file, dir / "given" / "test-ca.key"}});
    service.set_presets(nlohmann::json::array({{{"preset_name", "Podcast speech"}, {"uuid", "p1"}}}));

    const std::string origin = "https://localhost:" + std::to_string(service.port());
    EXPECT_EQ(service.api_base(), origin + "/api");
    EXPECT_EQ(service.ca_file(), given.ca_file);

    AuphonicClient trusting("key", 5, ServiceEndpoint{service.api_base(), given.ca_file.string()});
    const auto presets = trusting.all_presets();
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].preset_name, "Podcast speech");

    AuphonicClient doubting("key", 5, ServiceEndpoint{service.api_base(), other.ca_file.string()});
    EXPECT_THROW(doubting.all_presets(), AuphonicError);

    const std::string uuid = service.add_done_production("Episode", "episode.mp3", 100);
    const std::string url = service.production(uuid)["output_files"][0]["download_url"];
    EXPECT_EQ(url.rfind(origin + "/download/", 0), 0u) << url;
    trusting.download(url, dir / "saved.mp3");
    EXPECT_EQ(testing::read_file(dir / "saved.mp3"), FakeAuphonic::pattern_content("episode.mp3", 100));
}

TEST(StandInService, WithoutAnIdentityMakesItsOwnAuthorityForTheLoopbackAddress) {
    testing::TempDir dir;
    FakeAuphonic service(dir / "service");
    EXPECT_EQ(service.api_base(), "https://127.0.0.1:" + std::to_string(service.port()) + "/api");
    EXPECT_EQ(service.ca_file(), dir / "service" / "test-ca.pem");
    AuphonicClient client("key", 5, ServiceEndpoint{service.api_base(), service.ca_file().string()});
    EXPECT_TRUE(client.all_presets().empty());
}

}  // namespace
}  // namespace tarnwick
