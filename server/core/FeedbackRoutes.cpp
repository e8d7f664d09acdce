/*
 * Takes in feedback uploads and stores them on disk. The form reader writes attachments straight
 * into a pending upload's folder while the request is still arriving; once the player id has
 * passed its check, the upload is committed with a JSON description of its fields and files.
 */
#include "server/core/FeedbackRoutes.hpp"

#include <chrono>
#include <string_view>

#include "server/core/RequestError.hpp"
#include "server/core/TextRules.hpp"

namespace SkardenServer {

namespace {

Reply UploadLog(const UploadFolder& uploads, const FormReader& reader) {
    // Must exist before the form is read, because the reader writes the file parts into its
    // folder.
    UploadFolder::Pending pending(uploads.Root());
    const Form form = reader.Read(
        {{"Player", "VersionCode", "Feedback"}, FeedbackFormLimits, pending.FilesFolder(), {}});
    const std::string& player = form.Required("Player");
    if (std::string_view reason = CheckPlayerId(player); !reason.empty()) {
        throw RequestError(400, "field \"Player\": " + std::string(reason));
    }
    nlohmann::json files = nlohmann::json::array();
    for (const FormFile& file : form.files) {
        files.push_back({{"Name", file.fileName}, {"Size", file.size}});
    }
    const auto optional = [&](std::string_view name) {
        const std::string* value = form.Find(name);
        return value != nullptr ? *value : std::string();
    };
    // Comes after every check, so a request refused above is never committed. ReceivedAt is in
    // whole seconds since the system clock's epoch.
    pending.Commit({{"Player", player},
                    {"VersionCode", optional("VersionCode")},
                    {"Feedback", optional("Feedback")},
                    {"ReceivedAt", std::chrono::duration_cast<std::chrono::seconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count()},
                    {"Files", std::move(files)}});
    Reply reply;
    reply.headers.emplace_back("Player", player);
    return reply;
}

}  // namespace

std::vector<Route> FeedbackRoutes(const UploadFolder& uploads) {
    // The route keeps only this pointer, so the upload folder must outlive the returned routes.
    const UploadFolder* folder = &uploads;
    return {{"POST", "/uploadLog",
             [folder](const FormReader& reader) { return UploadLog(*folder, reader); }}};
}

}  // namespace SkardenServer
