#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/assets/FieldCodec.hpp"
#include "engine/net/HttpForm.hpp"
#include "engine/net/HttpRequest.hpp"
#include "engine/scene/Task.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/core/UtilityText.hpp"

namespace QuorvelFramework::Runtime {

// The client of the game server (names, best distances, rankings, renames, server time) and
// of the feedback server (feedback uploads). Every request is a form POST sent without
// blocking through the scene's HTTP client; a completion runs on the main thread once the
// request has finished, successful or not, and a request that gets no answer ends as a
// failure after the client's time-out. Requests stand alone: no log-in state, no retries, and
// nothing orders the completions of overlapping requests.
//
// Protocol: the paths and form fields below, in this order, UTF-8, URL-encoded (multipart
// for the feedback upload, which carries files); the answers are described by each operation.
class ServerComponent : public QuorvelFrameworkComponent {
  public:
    using Completed = std::function<void(const Engine::HttpRequest& request)>;
    using RankCompleted =
        std::function<void(const Engine::HttpRequest& request, const std::string& rankType)>;

    static const Engine::FieldList<ServerComponent>& Fields();

    // Configured settings.
    bool UseLocalHost = false;  // both servers on this machine (development)
    std::string Port;           // of the game server
    std::string Domain;         // the game server's scheme and host, no port ("http://host")
    std::string LogPort;        // of the feedback server
    std::string LogDomain;      // the feedback server's scheme and host, no port

    // "http://127.0.0.1:" + Port with UseLocalHost, else Domain + ":" + Port; then `path`.
    std::string Url(std::string_view path = {}) const;
    // The same for the feedback server, with LogPort and LogDomain.
    std::string LogUrl(std::string_view path = {}) const;

    // The app's version, "{0}.{1}.{2}" of the build configuration's main, sub and build
    // numbers. The configuration belongs to the game, so the game's hub sets it at start.
    void SetVersionCode(std::string versionCode) { m_VersionCode = std::move(versionCode); }
    const std::string& VersionCode() const { return m_VersionCode; }

    // What a successful feedback upload asks of the components that show toasts and collect
    // the log; they set these when they exist. Unset, the request is logged.
    void SetToastHook(std::function<void(std::string_view message)> hook);
    void SetClearLogHook(std::function<void()> hook);

    // POST Url + "/logIn" and "/logOut": "platform" (the channel's name), "id". No callback;
    // the outcome is only logged when it is a failure.
    void LogIn(std::string_view platform, std::string_view id);
    void LogOut(std::string_view platform, std::string_view id);
    // The same with a distribution channel value, sent by its declared name.
    template <class Platform>
    requires std::is_enum_v<Platform>
    void LogIn(Platform platform, std::string_view id) {
        LogIn(Utility::FormatArgument(platform).ToString(), id);
    }
    template <class Platform>
    requires std::is_enum_v<Platform>
    void LogOut(Platform platform, std::string_view id) {
        LogOut(Utility::FormatArgument(platform).ToString(), id);
    }

    // POST Url + "/uploadData": "uploadData" (a PlayerInfo record as JSON), "versionCode", and
    // "replay" (the round's replay file in Base64) when one is given, so that a server that
    // checks bests can play the round again. No callback; a failure is logged and not repeated
    // (the next best distance sends again).
    void UploadData(std::string_view str, std::string_view replay = {});

    // POST Url + "/getRankInfo": "rankType", "id". The asker's own id (the player id) comes
    // back in the clear in the ranking, every other id is opaque; an empty id asks
    // anonymously and is not sent. `completed` gets the finished request and `rankType`.
    void GetRankInfo(std::string rankType, std::string_view id, RankCompleted completed = {});

    // POST Url + "/getDetailInfo": "key". `completed` gets the finished request.
    void GetDetailInfo(std::string_view key, Completed completed = {});

    // POST Url + "/modifyName": "id", "playerName". `completed` gets the finished request.
    void ModifyName(std::string_view playerName, std::string_view id, Completed completed = {});

    // A timed task, started by the caller on its own host: POST LogUrl + "/uploadLog" with
    // the caller's form. On success it logs (debug) "上传成功 " and the answer's "Player"
    // header, shows the toast "感谢您的反馈" and clears the collected log; on failure it logs
    // the request's error and keeps the log for a later attempt.
    Engine::Task UploadLog(Engine::HttpForm form);

  private:
    void Post(std::string url, Engine::HttpForm form, Completed completed);
    void PostIgnoringAnswer(std::string url, Engine::HttpForm form);

    std::string m_VersionCode;
    std::function<void(std::string_view)> m_ToastHook;
    std::function<void()> m_ClearLogHook;
};

}  // namespace QuorvelFramework::Runtime
