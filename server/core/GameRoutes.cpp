/*
 * Builds the route table of the game server and the handlers behind it. A handler reads its form
 * through FormReader, checks the values, then calls the Store, so a refused request throws
 * RequestError before it changes anything there. Uploads, ranking and server time also have a
 * quick handler that runs on an event thread. When one returns nullopt, a worker runs the ordinary
 * handler on the same request from the start. Ranking requests on all threads share one
 * RankingAnswer, which keeps the last rendered text behind a mutex.
 */
#include "server/core/GameRoutes.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/crypto/Crypto.hpp"
#include "server/core/RequestError.hpp"
#include "server/core/TextRules.hpp"

namespace SkardenServer {

namespace {

// The names of the distribution channels (MarketPlatform) the game sends on log-in and out.
constexpr std::array<std::string_view, 7> PlatformNames = {
    "None", "IOS", "AndroidDomestic", "Vivo", "Oppo", "AndroidForeign", "Mi"};

// The two empty members mean that no file parts are accepted and that each field is held to
// GameFormLimits.maxField.
FormRules Rules(std::vector<std::string> fields) {
    return {std::move(fields), GameFormLimits, {}, {}};
}

// The result refers to the string inside the form, so the form must outlive it. An empty reason
// from CheckPlayerId means the id passed.
const std::string& PlayerId(const Form& form, std::string_view field) {
    const std::string& id = form.Required(field);
    if (std::string_view reason = CheckPlayerId(id); !reason.empty()) {
        throw RequestError(400, "field " + Quoted(field) + ": " + std::string(reason));
    }
    return id;
}

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// With the replace handler, invalid UTF-8 comes out as U+FFFD; the library's default, strict,
// would throw and lose the whole answer over one bad name.
std::string JsonText(const nlohmann::json& value) {
    // Stored names are checked UTF-8, but a shared store may hold what another program wrote.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Reply JsonReply(std::string text) {
    return {std::move(text), "application/json; charset=utf-8", {}};
}

Reply Json(const nlohmann::json& value) {
    return JsonReply(JsonText(value));
}

// A distance as the game's serializer writes an int64; integral floats pass as well.
std::int64_t Distance(const nlohmann::json& value) {
    // This test must come first, because is_number_integer() is true for unsigned values too.
    // Comparing before the cast matters as well: 2^63 read as int64 would turn negative and be
    // refused for the wrong reason.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(MaxDistance)) {
            throw RequestError(400, "Distance too large");
        }
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    // From parsed text only literals with a minus sign get here: -5 is refused, while -0 passes as
    // 0.
    if (value.is_number_integer()) {
        const auto distance = value.get<std::int64_t>();
        if (distance < 0) {
            throw RequestError(400, "Distance is negative");
        }
        return distance;  // a non-negative value parses as unsigned, so this is small
    }
    // Takes 1500.0 and 1.5e3 as 1500 and refuses 12.5. An integer literal too long for 64 bits is
    // also parsed as a float, so it ends here as too large.
    if (value.is_number_float()) {
        const double distance = value.get<double>();
        if (!std::isfinite(distance)) {
            throw RequestError(400, "Distance is not finite");
        }
        if (distance < 0) {
            throw RequestError(400, "Distance is negative");
        }
        if (distance > static_cast<double>(MaxDistance)) {
            throw RequestError(400, "Distance too large");
        }
        if (distance != std::floor(distance)) {
            throw RequestError(400, "Distance is not a whole number");
        }
        // The range checks above must precede this cast, since converting a double that does not
        // fit into int64 is undefined behaviour.
        return static_cast<std::int64_t>(distance);
    }
    throw RequestError(400, "Distance is not a number");
}

// Unlike the one-argument overload, this reads a member instead of serializing. The reference
// points into record, which must stay alive while it is used.
const std::string& JsonText(const nlohmann::json& record, const char* member) {
    const auto found = record.find(member);
    if (found == record.end() || !found->is_string()) {
        throw RequestError(400, std::string("uploadData has no text member \"") + member + "\"");
    }
    return found->get_ref<const std::string&>();
}

Reply Session(Store& store, const FormReader& reader, SessionEvent event) {
    const Form form = reader.Read(Rules({"platform", "id"}));
    const std::string& platform = form.Required("platform");
    if (std::find(PlatformNames.begin(), PlatformNames.end(), platform) == PlatformNames.end()) {
        throw RequestError(400, "unknown platform " + Quoted(platform));
    }
    // PlayerId runs while the arguments are evaluated, so a bad id throws before RecordSession is
    // entered.
    store.RecordSession(PlayerId(form, "id"), platform, event, Now());
    return {};
}

Reply UploadData(Store& store, ReplayVerifier* verifier, const FormReader& reader) {
    // versionCode is listed because the form refuses any field not named here. The replay needs
    // its own limit, as the general field limit of 4 KiB applies to the other two.
    const Form form = reader.Read({{"uploadData", "versionCode", "replay"},
                                   UploadFormLimits,
                                   {},
                                   {{"replay", MaxReplayField}}});
    // With exceptions off, a syntax error yields a discarded value instead of a throw, so
    // is_discarded() has to be asked before the value is used.
    const nlohmann::json record = nlohmann::json::parse(form.Required("uploadData"), nullptr,
                                                        /*allow_exceptions=*/false);
    if (record.is_discarded()) {
        throw RequestError(400, "uploadData is not valid JSON");
    }
    if (!record.is_object()) {
        throw RequestError(400, "uploadData is not a JSON object");
    }
    const std::string& id = JsonText(record, "Id");
    if (std::string_view reason = CheckPlayerId(id); !reason.empty()) {
        throw RequestError(400, "uploadData Id: " + std::string(reason));
    }
    const std::string& name = JsonText(record, "Name");
    if (std::string_view reason = CheckName(name, MaxUploadedNameMeasure); !reason.empty()) {
        throw RequestError(400, "uploadData Name: " + std::string(reason));
    }
    const auto distance = record.find("Distance");
    if (distance == record.end()) {
        throw RequestError(400, "uploadData has no member \"Distance\"");
    }
    const std::int64_t best = Distance(*distance);
    // Verification finishes before reply.after is set, so a replay that fails it never leads to a
    // score being submitted.
    if (verifier != nullptr) {
        const std::string* replay = form.Find("replay");
        if (replay == nullptr) {
            throw RequestError(422, "an upload without its replay is not ranked here");
        }
        std::string text;
        try {
            const Engine::Crypto::Bytes bytes = Engine::Crypto::Base64Decode(*replay);
            text.assign(bytes.begin(), bytes.end());
        } catch (const Engine::Crypto::CryptoError&) {
            throw RequestError(400, "replay is not Base64");
        }
        if (std::string reason = verifier->Verify(text, best); !reason.empty()) {
            throw RequestError(422, reason);
        }
    }
    Reply reply;
    // id and name are references into record, which is gone once this function returns; capturing
    // them by value copies the strings. The store is captured by reference and must outlive the
    // write.
    reply.after = [&store, id, name, best](WriteDone done) {
        store.SubmitBestThen(id, name, best, std::move(done));
    };
    return reply;
}

// The same on an event thread: checking the upload costs microseconds and its write waits for
// nobody. A replay to verify takes a worker.
std::optional<Reply> QuickUploadData(Store& store, ReplayVerifier* verifier,
                                     const FormReader& reader) {
    // Declines before the form is read, so no parsing is done twice when a worker takes over.
    if (verifier != nullptr) {
        return std::nullopt;
    }
    return UploadData(store, nullptr, reader);
}

// The ranking's answer as most askers get it (every id hashed), kept with the entries it was
// made of: while the store gives the same entries, the same text answers, so a request costs a
// comparison of 49 entries instead of 49 hashed ids and a JSON text.
class RankingAnswer {
  public:
    // The answer for entries and an asker who is not among them.
    std::string For(const std::vector<RankEntry>& entries, const IdHasher& hasher) {
        {
            // The lock covers only the comparison and the copy of the text. It is released before
            // rendering, so threads that find a match do not wait for another thread's hashing.
            std::lock_guard lock(m_Mutex);
            // Without m_Valid, an empty ranking would equal the initially empty m_Entries and be
            // answered with an empty body instead of JSON with three empty arrays. The hasher is
            // not compared, so one RankingAnswer must be used with one hasher.
            if (m_Valid && m_Entries == entries) {
                return m_Body;
            }
        }
        std::string body = Render(entries, hasher, nullptr);
        // Entries and text are replaced under one lock, so a reader never pairs one ranking with
        // another's text. If two threads render at once, the later store stays and each still
        // returns its own body.
        std::lock_guard lock(m_Mutex);
        m_Entries = entries;
        m_Body = body;
        m_Valid = true;
        return body;
    }

    // Only the asker sees an id in the clear, and only their own: it is what a request must
    // carry to act for that player.
    static std::string Render(const std::vector<RankEntry>& entries, const IdHasher& hasher,
                              const std::string* asker) {
        // The three arrays run in parallel: index i in each describes the same entry, so every
        // pass of the loop must append to all three.
        nlohmann::json ids = nlohmann::json::array();
        nlohmann::json names = nlohmann::json::array();
        nlohmann::json scores = nlohmann::json::array();
        for (const RankEntry& entry : entries) {
            ids.push_back(asker != nullptr && *asker == entry.id ? entry.id
                                                                 : hasher.PublicId(entry.id));
            names.push_back(entry.name);
            // Scores go out as JSON strings, so a distance of 1500 becomes "1500".
            scores.push_back(std::to_string(entry.distance));
        }
        return JsonText(
            {{"Id", std::move(ids)}, {"Name", std::move(names)}, {"Score", std::move(scores)}});
    }

  private:
    // Guards the three members below, since workers and event threads use the same object.
    std::mutex m_Mutex;
    bool m_Valid = false;
    std::vector<RankEntry> m_Entries;
    std::string m_Body;
};

// The asker a ranking request names (nullptr: none), once the request is checked.
const std::string* RankingAsker(const Form& form) {
    // The returned pointer leads into the form, so callers keep the form alive until the reply is
    // built.
    const std::string& rankType = form.Required("rankType");
    if (rankType != DistanceRank) {
        throw RequestError(400, "unknown rankType " + Quoted(rankType));
    }
    const std::string* asker = form.Find("id");
    if (asker != nullptr) {
        // Called only for its check: a missing id is allowed, but a malformed one is refused with
        // 400.
        PlayerId(form, "id");
    }
    return asker;
}

Reply RankingReply(const std::vector<RankEntry>& entries, const IdHasher& hasher,
                   RankingAnswer& answer, const std::string* asker) {
    // An asker outside the entries would get the same text as everybody else, so the kept answer
    // serves them. A ranked asker's text holds their id in the clear and must not be stored in
    // RankingAnswer; with 49 entries of distinct ids it has 48 hashed and one plain.
    const bool askerRanked =
        asker != nullptr && std::any_of(entries.begin(), entries.end(),
                                        [&](const RankEntry& entry) { return entry.id == *asker; });
    return JsonReply(askerRanked ? RankingAnswer::Render(entries, hasher, asker)
                                 : answer.For(entries, hasher));
}

Reply GetRankInfo(Store& store, const IdHasher& hasher, RankingAnswer& answer,
                  const FormReader& reader) {
    const Form form = reader.Read(Rules({"rankType", "id"}));
    const std::string* asker = RankingAsker(form);
    return RankingReply(store.Top(RankingSize), hasher, answer, asker);
}

// The same answer while the store holds the top in memory.
std::optional<Reply> QuickRankInfo(Store& store, const IdHasher& hasher, RankingAnswer& answer,
                                   const FormReader& reader) {
    const Form form = reader.Read(Rules({"rankType", "id"}));
    const std::string* asker = RankingAsker(form);
    // The shared pointer keeps this list alive while it is compared and rendered, whatever the
    // store does with its own copy of the pointer.
    const std::shared_ptr<const std::vector<RankEntry>> top = store.CachedTop(RankingSize);
    if (!top) {
        return std::nullopt;
    }
    return RankingReply(*top, hasher, answer, asker);
}

Reply GetDetailInfo(Store& store, const FormReader& reader) {
    const Form form = reader.Read(Rules({"key"}));
    const std::string& id = PlayerId(form, "key");
    const std::optional<PlayerRecord> record = store.Find(id);
    if (!record) {
        throw RequestError(404, "no player with this key");
    }
    // A player without a recorded distance is answered with 0, not with 404.
    return Json({{"Id", id}, {"Name", record->name}, {"Distance", record->distance.value_or(0)}});
}

Reply ModifyName(Store& store, const FormReader& reader) {
    const Form form = reader.Read(Rules({"id", "playerName"}));
    const std::string& id = PlayerId(form, "id");
    const std::string& name = form.Required("playerName");
    if (std::string_view reason = CheckName(name, MaxChosenNameMeasure); !reason.empty()) {
        throw RequestError(400, "field \"playerName\": " + std::string(reason));
    }
    // A false result is reported as an unknown player; the name itself was already checked above.
    if (!store.Rename(id, name)) {
        throw RequestError(404, "no player with this id");
    }
    return {};
}

Reply ServerTime() {
    Reply reply;
    reply.body = std::to_string(Now());
    return reply;
}

}  // namespace

// The routes keep plain pointers to the store, the hasher and the verifier, so all three must
// outlive the returned routes. A null verifier means uploads are ranked without a replay.
std::vector<Route> GameRoutes(Store& store, const IdHasher& hasher, ReplayVerifier* verifier) {
    Store* s = &store;
    const IdHasher* h = &hasher;
    // Owned jointly by the two getRankInfo handlers, so text rendered by one also serves the other
    // and lives as long as either.
    auto answer = std::make_shared<RankingAnswer>();
    // A fourth member is the quick handler. Routes without one, such as /logIn and /modifyName, go
    // to a worker every time.
    return {
        {"POST", "/logIn",
         [s](const FormReader& reader) { return Session(*s, reader, SessionEvent::LogIn); }},
        {"POST", "/logOut",
         [s](const FormReader& reader) { return Session(*s, reader, SessionEvent::LogOut); }},
        {"POST", "/uploadData",
         [s, verifier](const FormReader& reader) { return UploadData(*s, verifier, reader); },
         [s, verifier](const FormReader& reader) { return QuickUploadData(*s, verifier, reader); }},
        {"POST", "/getRankInfo",
         [s, h, answer](const FormReader& reader) { return GetRankInfo(*s, *h, *answer, reader); },
         [s, h, answer](const FormReader& reader) {
             return QuickRankInfo(*s, *h, *answer, reader);
         }},
        {"POST", "/getDetailInfo",
         [s](const FormReader& reader) { return GetDetailInfo(*s, reader); }},
        {"POST", "/modifyName", [s](const FormReader& reader) { return ModifyName(*s, reader); }},
        {"GET", "/serverTime", [](const FormReader&) { return ServerTime(); },
         [](const FormReader&) { return std::optional<Reply>(ServerTime()); }},
    };
}

}  // namespace SkardenServer
