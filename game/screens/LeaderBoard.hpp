#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/ScrollView.hpp"

namespace Engine {
class HttpRequest;
}

namespace Skarden {

struct LeaderBoardInfo;

// The lobby's leaderboard panel. Every time it becomes active it asks the game server for the
// distance ranking and fills its 49 rows, the player's own entry coloured; the row Me below
// the list always shows the player's rank ("榜外" when off the board), name and best distance.
// From the rename panel the player changes the display name through the server: the first
// time for free, later for a completed rewarded video.
//
// A row (list rows and Me) has the children "LeftArrow/RankLabel", "Text" (the name) and
// "Score"; the scene's list holds the first three rows, the template makes the rest (it carries
// the rank label of the fourth). The panel's buttons are "Window/Close" and "Window/Rename";
// the rename panel's are "Background/Save" (with its video marker "Ad") and
// "Background/Close".
//   {"type": "LeaderBoard", "ScrollRect": {"ref": "Window/List"},
//    "ItemTemplate": "UIPrefab/LeaderBoardItem", "ModifyPanel": {"ref": "ModifyPanel"},
//    "InputField": {"ref": "ModifyPanel/Background/InputField"}, "Me": {"ref": "Window/Me"}}
class LeaderBoard : public Engine::Component {
  public:
    static constexpr std::size_t kRowCount = 49;
    static constexpr int kMaxNameLength = 12;
    static constexpr float kRowPitch = 80.0f;
    static constexpr int kMeRankFontSize = 100;
    static constexpr int kOffBoardFontSize = 60;

    static const Engine::FieldList<LeaderBoard>& Fields();

    Engine::Ref<Engine::Ui::ScrollView> ScrollRect;
    std::string ItemTemplate;
    // Every row of the list in display order; made when the panel is created.
    std::vector<Engine::Ref<Engine::SceneObject>> Items;
    Engine::Ref<Engine::SceneObject> ModifyPanel;
    Engine::Ref<Engine::Ui::InputField> InputField;
    Engine::Ref<Engine::SceneObject> Me;

    // Ask for the ranking; its answer fills the rows (also while the panel is hidden).
    void GetLeaderBoardInfo();
    // Deactivate the panel and its parent (the lobby's backdrop).
    void Close();
    // Open the rename panel; its save button renames for free the first time, for a video
    // after that.
    void ShowModifyNamePanel();
    void HideModifyNamePanel();
    // Check the typed name, telling the player by a toast what is wrong with it.
    bool JudgeName();
    // Send the typed name. Only an answered rename changes the name (and the record); a
    // failed one leaves both as they were and says so.
    void ModifyName();
    // A name's width: 1 per ASCII character, 2 per other character (and per "?"); 0 when empty.
    static int GetLength(std::string_view str);

    // Whether a rename is on its way to the server (its save button does nothing meanwhile).
    bool Renaming() const { return m_Renaming; }

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;

  private:
    void BuildRows();
    // Stack the shown rows from the top of the list's content, which takes their height.
    void Arrange();
    void Fill(const LeaderBoardInfo& info);
    void FreeRename();
    void PaidRename();
    void OnRenamed(const Engine::HttpRequest& request, const std::string& name);

    // A completed video pays for one rename, kept until a rename gets through.
    bool m_RenamePaid = false;
    bool m_Renaming = false;
    // The first request waits for the first-run step, after the hub has filled its slots.
    bool m_Started = false;
};

}  // namespace Skarden
