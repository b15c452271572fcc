#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace engine
{
// Rows of a call's voices' random states and sine phases by call index (entry i: call voice i),
// for the lanes that draw from and step them within a sample. Null: those lanes take the voices'
// own fields.
struct SharedVoiceRows
{
    std::uint32_t* randomStates = nullptr;
    double* sinePhases = nullptr;
};

// At the end of a call held in lanes, lane l's state goes back to its voice, but only while the
// voice is still active: a voice that ended within the call has been reset, and writing its lanes
// back would undo that.
template <typename Voice, std::size_t N, typename WriteBack>
inline void writeBackActiveLanes (const std::array<Voice*, N>& laneVoices, int count, WriteBack&& writeBack)
{
    for (int l = 0; l < count; ++l)
        if (auto& voice = *laneVoices[(std::size_t) l]; voice.active)
            writeBack (voice, l);
}
} // namespace engine
