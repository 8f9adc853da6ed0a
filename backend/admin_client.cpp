/*
 * Reads the admin token, and the server URL unless one is given, from files in the data directory.
 * It then POSTs the command's body with a bearer token and returns the reply body. A failed
 * connection and a status outside 200–299 both come back as messages; a refusal's JSON "detail"
 * string is preferred over the raw body.
 */
#include "backend/admin_client.h"

#include "backend/backend_server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace orvik::backend {

namespace {

std::expected<std::string, std::string> first_line(const std::filesystem::path &file)
{
    std::ifstream in(file);
    std::string line;
    // An empty first line counts as unreadable, so a blank token or URL file is reported rather
    // than sent.
    if (!in || !std::getline(in, line) || line.empty())
        return std::unexpected("could not read " + file.string() + " (is orvik-backend running with this --data?)");
    return line;
}

}  // namespace

std::expected<std::string, std::string> run_admin_command(const AdminCommand &command)
{
    const auto token = first_line(admin_token_file(command.data_dir));
    if (!token)
        return std::unexpected(token.error());
    std::string url;
    if (command.url) {
        url = *command.url;
    } else {
        const auto saved = first_line(server_url_file(command.data_dir));
        if (!saved)
            return std::unexpected(saved.error());
        url = *saved;
    }
    while (url.ends_with('/'))
        url.pop_back();

    httplib::Client client(url);
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    const auto reply =
        client.Post(command.endpoint, {{"Authorization", "Bearer " + *token}}, command.body, "application/json");
    if (!reply)
        return std::unexpected("could not reach orvik-backend at " + url + ": " + httplib::to_string(reply.error()));
    if (reply->status < 200 || reply->status > 299) {
        // Parsing without exceptions turns a non-JSON body into a discarded value, so is_object
        // fails and the raw body is shown.
        const auto body = nlohmann::json::parse(reply->body, nullptr, false);
        std::string detail = body.is_object() && body.contains("detail") && body["detail"].is_string()
                                 ? body["detail"].get<std::string>()
                                 : reply->body;
        return std::unexpected("orvik-backend refused (" + std::to_string(reply->status) + "): " + detail);
    }
    return reply->body;
}

}  // namespace orvik::backend
