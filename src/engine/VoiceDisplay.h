#pragma once

#include <atomic>
#include <cstdint>

// What the editor sees of one voice. The audio thread writes a slot after every block and the
// editor reads it while drawing, without a lock: each word is a relaxed atomic, so a value is
// never torn, though one read may mix words of two successive blocks. `active` is written last.
struct VoiceDisplaySlot
{
    std::atomic<std::int32_t> active { 0 };
    std::atomic<std::int32_t> held { 0 };
    std::atomic<std::int32_t> released { 0 };
    std::atomic<std::int32_t> note { -1 };
    std::atomic<float> age { 0.0f };
    std::atomic<float> releaseAge { 0.0f };
    std::atomic<float> ampEnv { 0.0f };
    std::atomic<float> filterEnv { 0.0f };
    std::atomic<float> resonanceEnv { 0.0f };
    std::atomic<float> brightnessEnv { 0.0f };
    std::atomic<float> filterFollower { 0.0f };
};

static_assert (std::atomic<float>::is_always_lock_free && std::atomic<std::int32_t>::is_always_lock_free,
               "the display words are read by the editor while the audio thread writes them");

// The editor's copy of one slot.
struct VoiceDisplayRecord
{
    bool active = false;
    bool held = false;
    bool released = false;
    std::int32_t note = -1;
    float age = 0.0f;
    float releaseAge = 0.0f;
    float ampEnv = 0.0f;
    float filterEnv = 0.0f;
    float resonanceEnv = 0.0f;
    float brightnessEnv = 0.0f;
    float filterFollower = 0.0f;
};
