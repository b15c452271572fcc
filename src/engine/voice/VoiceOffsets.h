#pragma once

#include <cstddef>
#include <cstdint>

// Lane kernels read a field of several voices in one gather that starts at the first voice's
// field and steps by each voice's byte offset from the first voice.
namespace engine
{
// Each of `count` voices' byte offset from voices[0] into `offsets`. False, with every offset 0,
// when some voice lies 2^30 bytes or more away or off the float grid: an offset plus a ring
// position within a voice must still fit 32 bits, and a float field must stay a float field.
template <typename Voice>
inline bool measureVoiceOffsets (Voice* const* voices, int count, std::int32_t* offsets) noexcept
{
    constexpr std::ptrdiff_t reach = std::ptrdiff_t { 1 } << 30;
    const char* const base = reinterpret_cast<const char*> (voices[0]);
    for (int i = 0; i < count; ++i)
    {
        const std::ptrdiff_t offset = reinterpret_cast<const char*> (voices[i]) - base;
        if (offset <= -reach || offset >= reach || offset % (std::ptrdiff_t) sizeof (float) != 0)
        {
            for (int j = 0; j < count; ++j)
                offsets[j] = 0;
            return false;
        }
        offsets[i] = static_cast<std::int32_t> (offset);
    }
    return true;
}
} // namespace engine
