#pragma once

// Where the editor's eight view tabs stand, and where a detail page is drawn, in the 1180 x 720
// design space. Plain numbers, so that a host-level test can aim its clicks from them too.
//
// On the main view the tabs fill the space its layout leaves free in the top-left corner, above
// the EXCITER orb and left of the vision core: two rows of four. While a page shows they stand in
// one row in a strip along the top, ABOUT at its right end where the main view has it, and the
// page is scaled uniformly into the area beneath the strip, centred, so every figure of its own
// layout holds in its own coordinates. The first four tabs stand in the same place on every view.
namespace navigation
{
inline constexpr int designWidth = 1180, designHeight = 720;

inline constexpr int tabWidth = 100, tabHeight = 22, tabPitch = 106;
inline constexpr int firstTabX = 30, firstRowY = 8, secondRowY = 33;
inline constexpr int tabsPerMainViewRow = 4;

// The strip above a page; the page takes the rest of the design height.
inline constexpr int stripHeight = 36;
inline constexpr float pageScale = static_cast<float> (designHeight - stripHeight) / static_cast<float> (designHeight);
inline constexpr float pageX = (static_cast<float> (designWidth) - static_cast<float> (designWidth) * pageScale) / 2.0f;
inline constexpr float pageY = static_cast<float> (stripHeight);

struct TabBounds
{
    int x, y, width, height;
};

// Tab i (0 "Main" to 7 "Presets") on the main view, or while a page shows.
constexpr TabBounds tabBounds (int tab, bool onMainView)
{
    if (onMainView)
        return { firstTabX + tabPitch * (tab % tabsPerMainViewRow), tab < tabsPerMainViewRow ? firstRowY : secondRowY, tabWidth, tabHeight };

    return { firstTabX + tabPitch * tab, firstRowY, tabWidth, tabHeight };
}
} // namespace navigation
