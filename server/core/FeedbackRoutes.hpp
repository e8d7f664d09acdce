#pragma once

#include <vector>

#include "server/core/Form.hpp"
#include "server/core/Routes.hpp"
#include "server/core/UploadFolder.hpp"

namespace SkardenServer {

// Size bounds of a feedback upload: the game attaches its log (up to 10000 entries), its last
// message and its save file.
inline constexpr FormLimits FeedbackFormLimits{24 * 1024 * 1024, 4 * 1024, 8 * 1024 * 1024, 8};

// The feedback server's one path:
//   POST /uploadLog   multipart form: Player (the player id), VersionCode, Feedback, and one
//                     file part per attachment, named by its file name
//                     -> "OK" with the response header "Player" holding the player id
std::vector<Route> FeedbackRoutes(const UploadFolder& uploads);

}  // namespace SkardenServer
