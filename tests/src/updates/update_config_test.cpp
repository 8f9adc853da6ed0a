// Where the updater looks for releases and which key it trusts.

#include "src/updates/update_config.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik;

namespace {

TEST(UpdaterConfig, DeveloperBuildsTakeTheEnvironmentsEndpointAndKey)
{
    // The spaces around the endpoint show it is trimmed. The plain http URL is kept as given.
    qputenv("ORVIK_UPDATE_ENDPOINT", " http://127.0.0.1:9/latest.json ");
    qputenv("ORVIK_UPDATE_PUBKEY", "a2V5");
    const auto config = native::updater_config();
    // The variables are cleared right after reading, before any assertion, so later tests never
    // see them.
    qunsetenv("ORVIK_UPDATE_ENDPOINT");
    qunsetenv("ORVIK_UPDATE_PUBKEY");
    EXPECT_EQ(config.endpoint, QStringLiteral("http://127.0.0.1:9/latest.json"));
    EXPECT_EQ(config.pubkey, QStringLiteral("a2V5"));
}

TEST(UpdaterConfig, WithoutTheEnvironmentTheBuiltInEndpointCounts)
{
    qunsetenv("ORVIK_UPDATE_ENDPOINT");
    qunsetenv("ORVIK_UPDATE_PUBKEY");
    const auto built_in = native::updater_config();
    // Only the endpoint is compared with the built-in configuration.
    EXPECT_EQ(built_in.endpoint, native::built_in_updater_config().endpoint);
}

}  // namespace
