#pragma once
// The product's About box: program name and version, the Theme's application icon and About
// text, the maker's logo (a link to the maker's web page) and an "Ok" button.
// Message thread only; allocates when built.
#include "ui/windows/popup_window.h"

namespace ZelvoUI {

class AboutWindow : public PopupWindow {
public:
    // The address the logo opens.
    static constexpr const char* makerWebPage = "https://zelvo.example/vantrel";

    // `closeCallback` runs for the close cross, the "Ok" button and the window manager's close;
    // the owner deletes the window in it. `scale` is the window's desktop scale factor.
    AboutWindow(std::function<void()> closeCallback, float scale);

    void userTriedToCloseWindow() override;
    float getDesktopScaleFactor() const override;

private:
    juce::Label infoLabel;
    juce::ImageComponent iconComponent;
    juce::ImageButton logoButton;
    juce::TextButton okButton {"Ok"};
    float desktopScale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutWindow)
};

}  // namespace ZelvoUI
