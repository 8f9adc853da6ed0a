// orvik-cli: the native commands from a terminal or a script.
//
// This front links libdbus alone: it answers help and version and sends
// the requests for the running app itself, since those are what a key
// binding calls, and runs the core part (uploads) or the desktop part
// (everything else) in its place.

#include "app/orvik-cli/hand_over.h"
#include "app/orvik-cli/usage.h"
#include "src/lib/product_identity.h"
#include "src/shell/instance_client.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using orvik::native::InstanceRequest;

std::optional<InstanceRequest> instance_request_for(const char *sub)
{
    const struct {
        const char *name;
        InstanceRequest request;
    } table[] = {{"toggle", InstanceRequest::Toggle},
                 {"start", InstanceRequest::Start},
                 {"stop", InstanceRequest::Stop},
                 {"show", InstanceRequest::Show}};
    for (const auto &entry : table) {
        if (std::strcmp(sub, entry.name) == 0)
            return entry.request;
    }
    return std::nullopt;
}

bool is_one_of(const char *sub, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (std::strcmp(sub, name) == 0)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char *argv[])
{
    using namespace orvik;
    if (argc < 2)
        return cli::print_usage(stderr, 2);
    const char *sub = argv[1];
    if (is_one_of(sub, {"--help", "-h", "help"}))
        return cli::print_usage(stdout, 0);
    if (std::strcmp(sub, "--version") == 0) {
        std::printf("%s %s\n", native::kProductName, native::kVersion);
        return 0;
    }
    if (const auto request = instance_request_for(sub)) {
        if (argc != 2)
            return cli::print_usage(stderr, 2);
        if (auto sent = native::send_instance_request(*request); !sent) {
            std::fprintf(stderr, "%s\n", sent.error().c_str());
            return 1;
        }
        return 0;
    }
    const std::vector<std::string> arguments(argv, argv + argc);
    if (std::strcmp(sub, "invoke") == 0)
        return cli::hand_over(cli::kCorePartName, arguments, stderr);
    if (is_one_of(sub, {"postprocess", "dictate", "lookup-app"}))
        return cli::hand_over(cli::kDesktopPartName, arguments, stderr);
    std::fprintf(stderr, "orvik-cli: unknown subcommand '%s'\n", sub);
    return cli::print_usage(stderr, 2);
}
