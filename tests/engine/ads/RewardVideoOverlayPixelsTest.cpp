// The rewarded-video overlay drawn by the OpenGL renderer (under Xvfb in CI): while a video
// plays it covers the screen and shows its countdown; when it ends it is gone.

#include <gtest/gtest.h>

#include "engine/ads/RewardVideoOverlay.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRect.hpp"
#include "tests/engine/render/GlTestWindow.hpp"

namespace {

using Engine::Ads::RewardVideoOverlay;

// The pixel rectangle (x, y, width, height; y down) of an object's UiRect.
glm::ivec4 PixelsOf(Engine::SceneObject* object, const Engine::Ui::Canvas& canvas) {
    const Engine::UiArea area = object->GetComponent<Engine::UiRect>()->Rect();
    const float scale = canvas.ScaleFactor();
    const glm::vec2 origin = canvas.PixelOrigin();
    return {static_cast<int>(origin.x + area.min.x * scale),
            static_cast<int>(origin.y - area.max.y * scale),
            static_cast<int>(area.Size().x * scale), static_cast<int>(area.Size().y * scale)};
}

// The countdown's text is yellow on black.
int YellowPixels(const Engine::Image& image, glm::ivec4 rect) {
    int count = 0;
    for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.w, image.Height()); ++y) {
        for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.z, image.Width()); ++x) {
            const glm::u8vec4 pixel = image.At(x, y);
            count += pixel.r > 150 && pixel.g > 120 && pixel.b < 120 ? 1 : 0;
        }
    }
    return count;
}

class RewardVideoOverlayPixelsTest : public Testing::GlTest {};

TEST_F(RewardVideoOverlayPixelsTest, APlayingVideoCoversTheScreenWithItsCountdownUntilItEnds) {
    RewardVideoOverlay* overlay = RewardVideoOverlay::Create(GetScene());
    ASSERT_NE(overlay, nullptr);
    const auto& canvas = *overlay->Owner().GetComponent<Engine::Ui::Canvas>();
    Engine::SceneObject* countdown = overlay->Owner().Find("Screen/Countdown");
    ASSERT_NE(countdown, nullptr);

    auto before = Frame();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(YellowPixels(*before, {0, 0, kWidth, kHeight}), 0) << "hidden until a video plays";

    int watched = -1;
    ASSERT_TRUE(overlay->Play(3.0f, -1.0f, [&](bool done) { watched = done ? 1 : 0; }));
    auto playing = Frame();
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(overlay->SecondsLeft(), 3);
    EXPECT_EQ(countdown->Find("Label")->GetComponent<Engine::Ui::Text>()->GetText(),
              "Reward in 3 s");
    EXPECT_GT(YellowPixels(*playing, PixelsOf(countdown, canvas)), 20);
    // The cover darkens the whole screen: its corner is near black, not the clear colour.
    const glm::u8vec4 corner = playing->At(kWidth / 2, kHeight - 2);
    EXPECT_LT(corner.r + corner.g + corner.b, 40);

    for (int i = 0; i < 100 && watched < 0; ++i) {
        Frame(0.05f);
    }
    EXPECT_EQ(watched, 1);
    auto after = Frame();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(YellowPixels(*after, {0, 0, kWidth, kHeight}), 0);
}

}  // namespace
