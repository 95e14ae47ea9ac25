// Popup windows: the frame's layout around its content, with and without title, following the
// content's size, content ownership, the close button and the drawn panel.
#include <gtest/gtest.h>

#include <functional>

#include <vantrel_resources.h>

#include "online/download_address.h"
#include "tests/support/message_loop.h"
#include "tests/ui/rendering.h"
#include "ui/windows/default_popup_window.h"
#include "ui/windows/about_window.h"
#include "ui/look/main_look_and_feel.h"
#include "ui/look/theme.h"

namespace {

// Each test gets its own GUI subsystem and look and feel. The members are built in declaration
// order, so the GUI exists before the look and feel does.
struct PopupWindowTest : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    ZelvoUI::MainLookAndFeel lookAndFeel;

    // As in the product, whose editor makes its look and feel the default.
    PopupWindowTest() { juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel); }
    // The destructor body runs before the members are destroyed. The default therefore stops
    // pointing at `lookAndFeel` before that object goes away.
    ~PopupWindowTest() override { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }
};

// First descendant of the given type that `accept` takes, depth first.
template <typename ChildType>
ChildType* findChild(juce::Component& parent, const std::function<bool(ChildType&)>& accept = nullptr)
{
    // Each child is tested before its own children are searched. A matching child therefore wins
    // over its descendants, and an earlier sibling's subtree wins over a later sibling.
    for (auto* child : parent.getChildren()) {
        if (auto* found = dynamic_cast<ChildType*>(child); found != nullptr && (!accept || accept(*found)))
            return found;
        // A child of the wrong type, or one that `accept` turned down, is still searched below.
        if (auto* found = findChild<ChildType>(*child, accept))
            return found;
    }
    // Returns null when nothing in the tree is of that type or passes `accept`.
    return nullptr;
}

// A click runs from a later message, as a user's does: pumps messages until it shows.
bool clickUntil(juce::Button& button, const std::function<bool()>& shows)
{
    button.triggerClick();
    // Returns whether `shows` became true within the loop's limit of 10000.
    return vantrel::test::runMessageLoopUntil(shows, 10000);
}

// With `owned` true the window takes the content. With `owned` false the caller keeps it and must
// outlive the window. The window itself belongs to the returned pointer, not to itself.
std::unique_ptr<ZelvoUI::DefaultPopupWindow> launch(juce::Component* content, bool owned, bool showTitle)
{
    ZelvoUI::PopupWindow::LaunchOptions options;
    options.title = "Audio Settings";
    options.content.set(content, owned);
    options.showTitle = showTitle;
    return options.create();
}

juce::Rectangle<int> boundsInWindow(juce::Component& window, juce::Component& child)
{
    // Maps the child's own bounds into window coordinates, so offsets through any components in
    // between are counted.
    return window.getLocalArea(&child, child.getLocalBounds());
}

TEST_F(PopupWindowTest, WindowFramesItsContentWithOrWithoutTitle)
{
    // Both cases keep an 18 px margin around the content. With the title, the window is 500 + 2 *
    // 18 = 536 wide and 42 + 550 + 18 = 610 high. Without it, the title's 24 px (42 - 18) go,
    // giving 586.
    const struct {
        bool showTitle;
        juce::Rectangle<int> window;
        juce::Rectangle<int> content;
    } cases[] = {
        {true, {0, 0, 536, 610}, {18, 42, 500, 550}},
        {false, {0, 0, 536, 586}, {18, 18, 500, 550}},
    };

    for (const auto& c : cases) {
        // The window owns this content, so destroying the window at the end of each pass frees it.
        auto* content = new juce::Component();
        content->setSize(500, 550);
        auto window = launch(content, true, c.showTitle);
        EXPECT_EQ(window->getLocalBounds(), c.window) << "title " << c.showTitle;
        EXPECT_EQ(boundsInWindow(*window, *content), c.content) << "title " << c.showTitle;
        // Resizable unless told otherwise.
        EXPECT_TRUE(window->isResizable());
    }
}

TEST_F(PopupWindowTest, WindowFollowsItsContentsSize)
{
    juce::Component content;
    content.setSize(500, 550);
    // `content` is declared first, so it is destroyed after the window that shows it.
    auto window = launch(&content, false, true);

    content.setSize(300, 200);
    // The window keeps the same frame around the new size: 300 + 36 = 336 wide and 200 + 42 + 18 =
    // 260 high.
    EXPECT_EQ(window->getLocalBounds(), juce::Rectangle<int>(0, 0, 336, 260));
    EXPECT_EQ(boundsInWindow(*window, content), juce::Rectangle<int>(18, 42, 300, 200));
}

TEST_F(PopupWindowTest, OwnedContentDiesWithTheWindowAndOtherContentDoesNot)
{
    for (const bool owned : {true, false}) {
        auto* content = new juce::Component();
        juce::Component::SafePointer<juce::Component> watch(content);
        // Destroys the window at once, before the check below.
        launch(content, owned, true).reset();
        // A SafePointer turns null when its component is deleted. Only owned content should have
        // gone.
        EXPECT_EQ(watch == nullptr, owned);
        // Unowned content is still alive and is the test's to free.
        if (!owned)
            delete content;
    }
}

TEST_F(PopupWindowTest, CloseCrossHidesALaunchedWindow)
{
    auto* content = new juce::Component();
    content->setSize(100, 100);
    auto window = launch(content, true, true);
    // Starting visible gives the wait below something to change.
    window->setVisible(true);

    auto* cross = findChild<ZelvoUI::PopupWindow::CloseButton>(*window);
    ASSERT_NE(cross, nullptr);
    // The window is 100 + 36 = 136 wide. The cross is 20 px square, its left edge at 136 - 10 - 24
    // = 102 and its top at 14.
    EXPECT_EQ(boundsInWindow(*window, *cross), juce::Rectangle<int>(136 - 10 - 24, 14, 20, 20));
    // Escape reaches the cross as a shortcut.
    EXPECT_TRUE(cross->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(clickUntil(*cross, [&] { return !window->isVisible(); })) << "the cross hides the window";
}

TEST_F(PopupWindowTest, LaunchedWindowIsModalAndDeletedWhenClosed)
{
    ZelvoUI::PopupWindow::LaunchOptions options;
    options.title = "Audio Settings";
    auto* content = new juce::Component();
    content->setSize(100, 100);
    options.content.setOwned(content);

    // Tracked only through a SafePointer, because the launched window deletes itself.
    juce::Component::SafePointer<juce::Component> window(options.launchAsync());
    juce::Component::SafePointer<juce::Component> watchContent(content);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isCurrentlyModal());

    auto* cross = findChild<ZelvoUI::PopupWindow::CloseButton>(*window);
    ASSERT_NE(cross, nullptr);
    // The window deletes itself, and the content it owns, after the click.
    EXPECT_TRUE(clickUntil(*cross, [&] { return window == nullptr; })) << "the closed window stays";
    // The content went with the window because `setOwned` handed it over.
    EXPECT_EQ(watchContent, nullptr);
}

TEST_F(PopupWindowTest, ResizeLimitsFitThePanelWithinThem)
{
    // A window built directly with no content.
    ZelvoUI::PopupWindow window("Library Folders", nullptr);
    window.setSize(460, 420);

    // The constrainer is applied to the panel, so the window ends one margin smaller on each side.
    window.setResizeLimits(360, 360, 1000, 800);
    // It started at 460 x 420 and shrinks to 440 x 400.
    EXPECT_EQ(window.getLocalBounds(), juce::Rectangle<int>(0, 0, 440, 400));

    window.setResizeLimits(100, 100, 300, 250);
    // With a maximum below the current size, the window ends exactly at the maximum of 300 x 250.
    EXPECT_EQ(window.getLocalBounds(), juce::Rectangle<int>(0, 0, 300, 250));
}

TEST_F(PopupWindowTest, PanelIsARoundedPopupBackgroundInsideATransparentMargin)
{
    auto* content = new juce::Component();
    content->setSize(200, 100);
    auto window = launch(content, true, true);
    // Checks the setter, which also leaves the rendered window without resizing switched on.
    window->setResizable(false);
    EXPECT_FALSE(window->isResizable());

    const auto image = vantrel::test::renderComponent(*window, juce::Colours::transparentBlack);
    EXPECT_TRUE(vantrel::test::matchesReference(image, "popup-window"));
    // The content is an empty component, so the panel's background shows through it at the
    // window's middle.
    EXPECT_EQ(image.getPixelAt(100, 100), ZelvoUI::Theme::get().popupBackgroundColour);
    EXPECT_EQ(image.getPixelAt(0, 80).getAlpha(), 0) << "the margin outside the shadow stays transparent";
    EXPECT_GT(image.getPixelAt(9, 80).getAlpha(), 0) << "the shadow reaches into the margin";
    // The 1 px outline, half the way from the background to white, straddles the panel's edge.
    EXPECT_GT(image.getPixelAt(100, 10).getBrightness(),
              ZelvoUI::Theme::get().popupBackgroundColour.getBrightness() + 0.1f);
}

struct AboutWindowTest : PopupWindowTest {
    // Copied before the test changes the shared theme. The destructor writes it back, so the
    // branding set here does not reach later tests.
    ZelvoUI::Theme savedTheme = ZelvoUI::Theme::get();
    ~AboutWindowTest() override { ZelvoUI::Theme::get() = savedTheme; }

    // The branding as the product editor sets it: the application icon drawn at 128 x 128, the logo.
    static juce::Image applicationIcon()
    {
        // A cleared ARGB image, so the corners the icon leaves unpainted stay transparent.
        juce::Image icon(juce::Image::ARGB, 128, 128, true);
        juce::Graphics g(icon);
        const auto drawable = juce::Drawable::createFromImageData(VantrelResources::appiconlarge_svg,
                                                                  VantrelResources::appiconlarge_svgSize);
        // Scaled to fit the 128 x 128 image without distortion, centred.
        drawable->drawWithin(g, icon.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        return icon;
    }
};

TEST_F(AboutWindowTest, StacksIconTextLogoAndOkButton)
{
    auto& theme = ZelvoUI::Theme::get();
    theme.appIconImage = applicationIcon();
    theme.logoImage = vantrel::test::resourceImage(VantrelResources::logo192_png, VantrelResources::logo192_pngSize);
    theme.aboutText = "Line one\n\nLine two";

    int closes = 0;
    // The callback counts closes. The 1.5 becomes the window's desktop scale factor.
    ZelvoUI::AboutWindow window([&] { ++closes; }, 1.5f);
    EXPECT_FLOAT_EQ(window.getDesktopScaleFactor(), 1.5f);

    auto* icon = findChild<juce::ImageComponent>(window);
    // Picks the main label by its leading product name, passing over any other labels in the
    // window.
    auto* label = findChild<juce::Label>(window, [](juce::Label& l) { return l.getText().startsWith("Vantrel"); });
    auto* logo = findChild<juce::ImageButton>(window);
    auto* ok = findChild<juce::TextButton>(window);
    ASSERT_TRUE(icon && label && logo && ok);

    // The version line, two blank lines, then the theme's text with a newline added.
    EXPECT_EQ(label->getText(), "Vantrel v1.0.0\n\n\nLine one\n\nLine two\n");

    // Centred on the 440 px content: 220 - 42 = 178, for an icon 85 px wide, 8 px from the top.
    EXPECT_EQ(icon->getBounds(), juce::Rectangle<int>(220 - 42, 8, 85, 85));
    // The label spans the full content width and starts at 8 + 85 + 8 = 101.
    EXPECT_EQ(label->getBounds().withHeight(0), juce::Rectangle<int>(0, 101, 440, 0));
    // Six lines: the version, two blanks, "Line one", a blank and "Line two".
    EXPECT_GE(label->getHeight(), 6 * 15) << "six lines of text";
    EXPECT_EQ(logo->getY(), label->getBottom());
    EXPECT_EQ(logo->getWidth(), 96);
    EXPECT_EQ(logo->getHeight(), 25);
    // (440 - 96) / 2 = 172, centring the logo.
    EXPECT_EQ(logo->getX(), (440 - 96) / 2);
    EXPECT_EQ(ok->getY(), logo->getBottom() + 12);
    EXPECT_EQ(ok->getHeight(), 30);
    EXPECT_EQ(ok->getX(), (440 - ok->getWidth()) / 2);
    EXPECT_EQ(window.getContentLocalBounds().getHeight(), ok->getBottom() + 12);
    EXPECT_EQ(window.getContentWidth(), 440);
    // The window adds the 24 px title and two 18 px margins to the content's height.
    EXPECT_EQ(window.getHeight(), ok->getBottom() + 12 + 24 + 36);

    EXPECT_TRUE(ok->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_TRUE(clickUntil(*ok, [&] { return closes == 1; })) << "OK calls the owner's close";
    // Closing from the window frame calls the same callback as OK.
    window.userTriedToCloseWindow();
    EXPECT_EQ(closes, 2);

    // Written out for viewing only. Nothing is compared here.
    vantrel::test::writeTestImage(vantrel::test::renderComponent(window, juce::Colours::transparentBlack),
                                  "about-window");
}

// No fixture is needed: the test reads a static string and needs no GUI.
TEST(AboutWindowAddressTest, MakersPageIsAPlainHttpsAddress)
{
    const juce::String address = ZelvoUI::AboutWindow::makerWebPage;
    EXPECT_TRUE(address.startsWith("https://"));
    // The address must also pass the acceptance check used for download addresses.
    EXPECT_TRUE(DownloadAddress::isAcceptable(address));
}

}  // namespace
