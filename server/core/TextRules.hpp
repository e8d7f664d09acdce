#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What the server accepts as text from a client: the checks every field passes before it is
// stored, so the same rule is never written twice.
namespace SkardenServer {

// Longest player id accepted; device ids are far shorter.
inline constexpr std::size_t MaxPlayerIdBytes = 128;
// Measure limit of a name chosen through a rename, as the leaderboard counts it.
inline constexpr int MaxChosenNameMeasure = 12;
// Measure limit of a name arriving with an upload: the generated "Player_" + GUID name is 43.
inline constexpr int MaxUploadedNameMeasure = 64;
// Longest attachment name accepted.
inline constexpr std::size_t MaxFileNameBytes = 128;

// Check if the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Check if the text holds a C0 control character or DEL.
bool HasControlCharacter(std::string_view text);

// Check if the valid UTF-8 text holds an invisible character that changes how the text around
// it reads: C1 controls, bidirectional marks, embeddings, overrides and isolates, zero-width
// characters, line and paragraph separators and the other format characters.
bool HasFormatCharacter(std::string_view utf8);

// The leaderboard's name measure: 1 per ASCII character, 2 per character outside ASCII (so 2 per
// Chinese character) and 2 per "?", which is what a non-ASCII character turns into there.
// The text must be valid UTF-8.
int NameMeasure(std::string_view utf8);

// The text in double quotes for a reason or a log line, or a stand-in when the client's bytes
// are not fit to be echoed (long, not UTF-8, control characters).
std::string Quoted(std::string_view clientText);

// Each check returns an empty view when the value is acceptable, otherwise a short reason.

// A player id: not empty, valid UTF-8, no control characters, at most MaxPlayerIdBytes.
std::string_view CheckPlayerId(std::string_view id);

// A display name: not empty, valid UTF-8, no control or format characters, measure at most the
// limit.
std::string_view CheckName(std::string_view name, int maxMeasure);

// An attachment's file name: one plain, visible name (no control or format characters) that
// stays inside its folder.
std::string_view CheckFileName(std::string_view name);

}  // namespace SkardenServer
