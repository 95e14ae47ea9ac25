#pragma once
// The process-wide record of the interface's sizes, colours, scale steps, toolbar texts and
// shared images; every drawing routine of the interface reads it. It starts with the maker's
// defaults and the product editor overwrites the branding entries (accents, background, images,
// About text).
// Threads: get() may be called first from any thread (the record is built exactly once); after
// that the record is read and written on the message thread only. Building it allocates.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ZelvoUI {

struct Theme {
    static Theme& get();

    // Metrics, in unscaled pixels.
    int toolbarButtonTop = 1;
    int textEditorInsetX = 1;
    int textEditorInsetY = 1;
    int toolbarButtonWidth = 22;
    int toolbarButtonHeight = 22;
    int toolbarHeight = 24;
    int presetButtonWidth = 220;
    int resizerSize = 20;

    // Colours (ARGB).
    juce::Colour backgroundColour {0x00080808};
    juce::Colour menuBackgroundColour {0xff080808};
    juce::Colour buttonColour {0xff00427e};
    juce::Colour buttonTextColour {0xfffefefe};
    juce::Colour highlightFillColour {0xff282828};
    juce::Colour buttonHighlightColour {0xff0882d0};
    juce::Colour outlineColour {0xff1d1d1d};
    juce::Colour textColour {0xfff0f0f0};
    juce::Colour dimTextColour {0xffb0b0b0};
    juce::Colour tickedRowColour {0xff1a4a63};
    juce::Colour leafTextColour {0xff878787};
    juce::Colour presetButtonShadeColour {0x70000000};
    juce::Colour presetButtonHighlightedShadeColour {0xd0000000};
    juce::Colour accentColour {0xff61bbd8};
    juce::Colour darkAccentColour {0xff52a8c7};
    juce::Colour crossColour {0xffdadada};
    juce::Colour crossHighlightColour {0xffffffff};
    juce::Colour selectionColour {0xff65bedb};
    juce::Colour stateColour {0xff46ca36};
    juce::Colour textEditorBackgroundColour {0xff050505};
    juce::Colour textEditorOutlineColour {0xff444444};
    juce::Colour textEditorFocusedOutlineColour {0xff52a8c7};
    juce::Colour textEditorTextColour {0xffdddddd};
    juce::Colour textEditorHighlightedTextColour {0xffeeeeee};
    juce::Colour textEditorHighlightColour {0xff4298b7};
    juce::Colour bubbleBackgroundColour {0xff111111};
    juce::Colour bubbleOutlineColour {0xff444444};
    juce::Colour bubbleTextColour {0xffdddddd};
    juce::Colour tooltipBackgroundColour {0xfffeffcd};
    juce::Colour tooltipOutlineColour {0xff444444};
    juce::Colour tooltipTextColour {0xff111111};
    juce::Colour alertBackgroundColour {0xff121212};
    juce::Colour warningIconColour {0xffffba0f};
    juce::Colour infoIconColour {0xff14abf6};
    juce::Colour popupBackgroundColour {0xff202022};
    juce::Colour comboBoxBackgroundColour {0xff121212};
    juce::Colour listBackgroundColour {0xff121212};
    juce::Colour listSelectionColour {0xff00427e};
    juce::Colour scrollbarThumbOverColour {0xff404040};
    juce::Colour scrollbarThumbColour {0xff323232};
    juce::Colour titleTextColour {0xffffffff};

    // Titles of the popup windows and of the parts inside them.
    juce::Font titleFont() const { return juce::Font(14.0f, juce::Font::bold); }

    // What a button's single-colour icon shows, most telling first.
    struct IconState {
        bool enabled = true;
        bool down = false;
        bool highlighted = false;
        bool active = false;  // a toolbar choice in force, such as the shown A/B state
    };
    // Disabled: the rest colour, faint; otherwise the colour of the first state that holds, or
    // the rest colour.
    juce::Colour iconColour(const IconState& state, juce::Colour restColour) const;

    // Interface scales the user can pick; the first and last bound the corner resizer.
    std::vector<float> scaleSteps {0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f};

    // How long the pointer rests on a control before its tooltip shows, in every window.
    int tooltipDelayMs = 1200;

    struct ToolbarTooltips {
        juce::String save {"Save preset"};
        juce::String saveAs {"Save preset as..."};
        juce::String deletePreset {"Delete preset"};
        juce::String switchToStateA {"Switch to state A"};
        juce::String switchToStateB {"Switch to state B"};
        juce::String copyAToB {"Copy A to B"};
        juce::String copyBToA {"Copy B to A"};
    };
    ToolbarTooltips toolbarTooltips;

    // Branding, empty until the product editor sets it.
    juce::Image appIconImage;
    juce::Image logoImage;
    juce::String aboutText;
    juce::Image toolbarImage;
};

}  // namespace ZelvoUI
