#pragma once

#include <string>
#include <string_view>

namespace Skarden::ScreenTexts {

// Texts the lobby's panels show, by their source text (looked up in the interface language).
inline constexpr std::string_view OffBoard = "榜外";
inline constexpr std::string_view NameEmpty = "昵称不能为空";
inline constexpr std::string_view NameTooLong = "昵称太长";
inline constexpr std::string_view RenameDone = "修改昵称成功";
inline constexpr std::string_view RenameFailed = "修改昵称失败，请稍后再试";
inline constexpr std::string_view UseCar = "使用";
inline constexpr std::string_view UnlockCar = "解锁";
inline constexpr std::string_view DistanceTooShort = "里程不足，请继续努力";

// The source text in the interface language (as written without localization).
std::string Localized(std::string_view source);
// Show it as a toast, in the interface language.
void Toast(std::string_view source);

}  // namespace Skarden::ScreenTexts
