// The speed-limit fields of the settings: what a field shows while the
// player types, and the limit it stands for once the player leaves it.
// Limits are kilobytes per second from kMinSpeedLimit to kMaxSpeedLimit.
//
// Pure functions over plain texts: any thread.
#ifndef WINDOWS_SETTINGS_SPEED_LIMIT_H_
#define WINDOWS_SETTINGS_SPEED_LIMIT_H_

#include <cstdint>
#include <string>

constexpr int32_t kMinSpeedLimit = 100;
constexpr int32_t kMaxSpeedLimit = 10240;

// The text a speed field takes after a change to `typed`: the number without
// leading zeros, or kMaxSpeedLimit when it is larger (also when too long to
// read). Only the digits count. Empty stays empty: the player may be
// retyping.
std::wstring SpeedTextWhileTyping(const std::wstring& typed);

// The limit a field stands for when the player leaves it: kMinSpeedLimit
// when it holds no digits, else its number pulled into the range (a number
// too long to read counts as above it).
int32_t CommittedSpeed(const std::wstring& text);

#endif  // WINDOWS_SETTINGS_SPEED_LIMIT_H_
