#pragma once
// The artwork of the images compiled into the program, drawn in code so that it can be changed
// and rebuilt: the amplifier face, the knob and switch filmstrips, the icon strips, the maker's
// logo and the application icon. Message thread of a program with the JUCE GUI initialised
// (fonts); allocates freely.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace VantrelArtwork {

// Sizes and layouts the interface relies on.
constexpr int knobFrameSize = 128;
constexpr int knobFrameCount = 128;
constexpr float knobSweepDegrees = 270.0f;
constexpr int switchFrameSize = 64;
constexpr int switchFrameCount = 2;
constexpr int toolbarIconSize = 30;
constexpr int toolbarIconCount = 15;

// Toolbar strip slots; the others stay blank.
enum ToolbarIcon {
    previousIcon = 3,
    nextIcon = 4,
    saveIcon = 5,
    newDocumentIcon = 6,
    deleteIcon = 7,
    stateAIcon = 10,
    stateBIcon = 11,
    arrowRightIcon = 12,
    arrowLeftIcon = 13,
    menuIcon = 14,
};

juce::Image drawBackground();  // 1200 x 504, the amplifier face
juce::Image drawKnobStrip();  // 128 frames of 128 x 128, top to bottom
juce::Image drawSwitchStrip();  // 2 frames of 64 x 64: off, then on
juce::Image drawAmpIcons();  // 68 x 100: amplifier on top, cabinet below (alpha only)
juce::Image drawSettingsIcon();  // 48 x 48, library folders (alpha only)
juce::Image drawToolbarStrip();  // 15 icons of 30 x 30, top to bottom (alpha only)
juce::Image drawLogo();  // 192 x 50, the maker's logo
juce::String appIconSvg();  // 992 x 992 units
juce::Image drawAppIcon(int size);  // size x size, the SVG icon rendered for the desktop's icon sizes

// Pointer angle of a knob frame, in radians clockwise from straight up.
float knobPointerAngle(int frame);

struct EncodedResource {
    juce::String fileName;
    juce::MemoryBlock data;
};

// Every resource, encoded as the file the program compiles in.
std::vector<EncodedResource> encodeAllResources();

}  // namespace VantrelArtwork
