#pragma once

#include <cstdint>
#include <vector>

#include "server/core/Form.hpp"
#include "server/core/IdHasher.hpp"
#include "server/core/ReplayVerifier.hpp"
#include "server/core/Routes.hpp"
#include "server/core/Store.hpp"

namespace SkardenServer {

// Size bounds of every game-server request; the game's forms are a few hundred bytes.
inline constexpr FormLimits GameFormLimits{16 * 1024, 4 * 1024, 0, 0};
// An upload may carry its round's replay in Base64 (a URL-encoded form writes three bytes for
// some of its characters).
inline constexpr std::size_t MaxReplayField = (ReplayVerifier::MaxReplayBytes / 3 + 1) * 4;
inline constexpr FormLimits UploadFormLimits{GameFormLimits.maxBody + 3 * MaxReplayField,
                                             GameFormLimits.maxField, 0, 0};
// Entries in a ranking answer, as many as the leaderboard has rows.
inline constexpr std::size_t RankingSize = 49;
// The one ranking the game asks for.
inline constexpr const char* DistanceRank = "DistanceRank";
// Largest best distance accepted, in metres; far beyond any round the car can fly.
inline constexpr std::int64_t MaxDistance = 100'000'000;

// The game server's paths, version 1 of the protocol the game speaks:
//   POST /logIn, /logOut      platform (a MarketPlatform name), id          -> "OK"
//   POST /uploadData          uploadData (PlayerInfo JSON), versionCode, replay (optional:
//                             the round's replay file in Base64)            -> "OK"
//                             With a verifier, an upload is ranked only when its replay plays
//                             the round to its Distance; otherwise 422 and the reason.
//   POST /getRankInfo         rankType ("DistanceRank"), id (optional: the asker's own id)
//                             -> LeaderBoardInfo JSON {"Id":[],"Name":[],"Score":[]}, top 49;
//                                every Id is the opaque id of IdHasher except the asker's own
//   POST /getDetailInfo       key (a player id)   -> PlayerInfo JSON {"Id","Name","Distance"}
//   POST /modifyName          id, playerName                                -> "OK"
//   GET  /serverTime          -> seconds since 1970-01-01 00:00 UTC, decimal
std::vector<Route> GameRoutes(Store& store, const IdHasher& hasher,
                              ReplayVerifier* verifier = nullptr);

}  // namespace SkardenServer
