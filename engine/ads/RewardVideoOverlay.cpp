/*
 * Builds a full-screen overlay from a JSON tree and runs a timed countdown on it, reporting
 * through a callback whether the time was sat out. Create makes the tree with its "Screen" child
 * inactive and wires the close button; Play stores the callback and shows that child. OnFrame then
 * adds up elapsed time and either redraws through Show or ends the run. The close button, the
 * early-leave time and the full duration all end in Finish, which hides the screen and hands over
 * the result.
 */
#include "engine/ads/RewardVideoOverlay.hpp"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/Template.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiComponents.hpp"

namespace Engine::Ads {

namespace {

// A 1280 x 720 reference canvas: the screen's dark cover, the picture, the countdown at the top
// right and the close button at the top left.
constexpr const char* kTree = R"({
  "name": "RewardVideo",
  "components": [
    {"type": "UiRect"},
    {"type": "Canvas", "m_ScaleMode": 1, "m_ReferenceResolution": [1280, 720],
     "m_MatchWidthOrHeight": 0.5, "m_SortOrder": 1000}
  ],
  "children": [{
    "name": "Screen", "active": false,
    "components": [
      {"type": "UiRect", "m_AnchorMin": [0, 0], "m_AnchorMax": [1, 1], "m_SizeDelta": [0, 0]},
      {"type": "Image", "m_Color": [0.02, 0.02, 0.03, 0.96]}
    ],
    "children": [
      {"name": "Picture",
       "components": [
         {"type": "UiRect", "m_SizeDelta": [880, 495]},
         {"type": "Image", "m_Color": [0.2, 0.4, 0.8, 1], "m_RaycastTarget": false}
       ],
       "children": [
         {"name": "Title",
          "components": [
            {"type": "UiRect", "m_AnchorMin": [0, 0], "m_AnchorMax": [1, 1],
             "m_SizeDelta": [0, 0]},
            {"type": "Text", "m_Text": "Rewarded video", "m_FontSize": 48, "m_Alignment": 4,
             "m_Color": [1, 1, 1, 1], "m_RaycastTarget": false}
          ]}
       ]},
      {"name": "Countdown",
       "components": [
         {"type": "UiRect", "m_AnchorMin": [1, 1], "m_AnchorMax": [1, 1], "m_Pivot": [1, 1],
          "m_AnchoredPosition": [-24, -16], "m_SizeDelta": [360, 56]},
         {"type": "Image", "m_Color": [0, 0, 0, 0.7], "m_RaycastTarget": false}
       ],
       "children": [
         {"name": "Label",
          "components": [
            {"type": "UiRect", "m_AnchorMin": [0, 0], "m_AnchorMax": [1, 1],
             "m_SizeDelta": [0, 0]},
            {"type": "Text", "m_FontSize": 30, "m_Alignment": 4, "m_Color": [1, 0.9, 0.3, 1],
             "m_RaycastTarget": false}
          ]}
       ]},
      {"name": "Close",
       "components": [
         {"type": "UiRect", "m_AnchorMin": [0, 1], "m_AnchorMax": [0, 1], "m_Pivot": [0, 1],
          "m_AnchoredPosition": [24, -16], "m_SizeDelta": [64, 56]},
         {"type": "Image", "m_Color": [0.3, 0.3, 0.32, 0.9]},
         {"type": "Button"}
       ],
       "children": [
         {"name": "Label",
          "components": [
            {"type": "UiRect", "m_AnchorMin": [0, 0], "m_AnchorMax": [1, 1],
             "m_SizeDelta": [0, 0]},
            {"type": "Text", "m_Text": "×", "m_FontSize": 36, "m_Alignment": 4,
             "m_Color": [1, 1, 1, 1], "m_RaycastTarget": false}
          ]}
       ]}
    ]
  }]
})";

}  // namespace

// Returns null when the tree can't be instantiated. A missing close button is tolerated: the
// overlay is still returned, just without a click listener.
RewardVideoOverlay* RewardVideoOverlay::Create(Scene& scene, SceneObject* parent) {
    RegisterUiComponents();
    const Template tree("RewardVideoOverlay", nlohmann::json::parse(kTree));
    SceneObject* root = tree.Instantiate(scene, parent);
    if (root == nullptr) {
        return nullptr;
    }
    auto* overlay = root->AddComponent<RewardVideoOverlay>();
    if (SceneObject* close = root->Find("Screen/Close")) {
        if (auto* button = close->GetComponent<Ui::Button>()) {
            // The listener holds a Ref rather than the raw pointer and asks it again at each
            // click, so a click that finds it empty does nothing.
            const Ref<RewardVideoOverlay> held(overlay);
            button->OnClick().AddListener([held] {
                if (RewardVideoOverlay* self = held.Get()) {
                    self->Close();
                }
            });
        }
    }
    return overlay;
}

// Refuses an empty callback because Finish calls it unchecked. A negative leaveAfter turns the
// early end off.
bool RewardVideoOverlay::Play(float seconds, float leaveAfter, std::function<void(bool)> done) {
    if (Playing() || !done) {
        return false;
    }
    m_Seconds = seconds;
    m_LeaveAfter = leaveAfter;
    m_Elapsed = 0.0f;
    // SecondsLeft is never negative, so -1 matches no count and forces the Show below to write the
    // label, even if the last run stopped on the same number.
    m_Shown = -1;
    m_Done = std::move(done);
    if (SceneObject* screen = Owner().Find("Screen")) {
        screen->SetActive(true);
    }
    Show();
    return true;
}

// Rounds up, so 4.2 s left reads as 5 and 0 appears once the time is used up; the max stops an
// overrun from going below zero.
int RewardVideoOverlay::SecondsLeft() const {
    return Playing() ? static_cast<int>(std::ceil(std::max(m_Seconds - m_Elapsed, 0.0f))) : 0;
}

void RewardVideoOverlay::Close() {
    if (Playing()) {
        Finish(false);
    }
}

void RewardVideoOverlay::OnFrame() {
    if (!Playing()) {
        return;
    }
    m_Elapsed += GetScene().GetTime().UnscaledDeltaTime();
    // Reaching the full duration wins over leaving early: with 30 s and leaveAfter 10, a long
    // frame that jumps from 9 to 31 still reports true. A leaveAfter at or past the duration has
    // no effect.
    if (m_LeaveAfter >= 0.0f && m_Elapsed >= m_LeaveAfter && m_Elapsed < m_Seconds) {
        Finish(false);
    } else if (m_Elapsed >= m_Seconds) {
        Finish(true);
    } else {
        Show();
    }
}

void RewardVideoOverlay::Show() {
    // The picture's colour drifts, so a still frame tells a playing video from a stuck one.
    if (SceneObject* picture = Owner().Find("Screen/Picture")) {
        if (auto* image = picture->GetComponent<Ui::Image>()) {
            // One colour cycle takes about 4.2 s (2π / 1.5), and the offsets keep the channels out
            // of step. Red stays within 0.05 to 0.45, green 0.2 to 0.5 and blue 0.5 to 0.9.
            const float phase = m_Elapsed * 1.5f;
            image->SetColor({0.25f + 0.2f * std::sin(phase), 0.35f + 0.15f * std::sin(phase + 2.0f),
                             0.7f + 0.2f * std::sin(phase + 4.0f), 1.0f});
        }
    }
    const int left = SecondsLeft();
    // The colour changes on every call, but the label is rebuilt just when the whole second
    // changes.
    if (left == m_Shown) {
        return;
    }
    m_Shown = left;
    if (SceneObject* label = Owner().Find("Screen/Countdown/Label")) {
        if (auto* text = label->GetComponent<Ui::Text>()) {
            text->SetText("Reward in " + std::to_string(left) + " s");
        }
    }
}

void RewardVideoOverlay::Finish(bool watched) {
    if (SceneObject* screen = Owner().Find("Screen")) {
        screen->SetActive(false);
    }
    // The callback is moved to a local and the member emptied first, so a callback that sets
    // m_Done anew through Play neither replaces the function being run nor has its own one wiped
    // afterwards. The explicit null is needed because a moved-from std::function has an
    // unspecified value.
    std::function<void(bool)> done = std::move(m_Done);
    m_Done = nullptr;
    done(watched);
}

}  // namespace Engine::Ads
