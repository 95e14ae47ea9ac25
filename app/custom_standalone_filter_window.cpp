/*
 * Hosts the processor's editor in a window that owns the plug-in holder. The content component
 * follows the editor's size and lays a notification strip over it while the input is muted, but
 * only for processors flagged as able to feed back. DecoratorConstrainer turns window bounds into
 * editor bounds by removing the native frame, the content border and the strip. It then lets the
 * editor's constrainer adjust them and adds the border back. The constructor finishes all setup
 * before addToDesktop. The destructor stores the position and stops audio, then deletes the editor
 * before the holder that owns the processor.
 */
#include "app/custom_standalone_filter_window.h"

#include "ui/editor/base_audio_processor_editor.h"
#include "vantrel_app_resources.h"

namespace {

// Marks a coordinate that the settings store does not hold.
constexpr int noStoredPosition = -100;
// Toolbar height at scale 1, where the notification strip begins.
constexpr int toolbarHeight = 24;

// The product logo drawn centred into a square image; an empty image when it cannot be read.
juce::Image renderLogo(int size)
{
    auto logo = juce::Drawable::createFromImageData(VantrelAppResources::logo_svg, VantrelAppResources::logo_svgSize);
    if (logo == nullptr)
        return {};

    juce::Image image(juce::Image::ARGB, size, size, true);
    juce::Graphics g(image);
    logo->drawWithin(g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    return image;
}

}  // namespace

//==============================================================================
void CustomStandaloneFilterWindow::StandaloneWindowLookAndFeel::fillResizableWindowBackground(
    juce::Graphics& g, int, int, const juce::BorderSize<int>&, juce::ResizableWindow&)
{
    // The window is drawn transparent and borderless, and the native title bar supplies the frame.
    g.fillAll(juce::Colours::transparentBlack);
}

void CustomStandaloneFilterWindow::StandaloneWindowLookAndFeel::drawResizableWindowBorder(juce::Graphics&, int, int,
                                                                                          const juce::BorderSize<int>&,
                                                                                          juce::ResizableWindow&)
{ }

//==============================================================================
juce::ComponentBoundsConstrainer* CustomStandaloneFilterWindow::DecoratorConstrainer::getWrappedConstrainer() const
{
    // Without content or an editor there is nothing to wrap, and checkBounds leaves the bounds as
    // they are.
    if (auto* content = window.getMainContent())
        if (auto* editor = content->getEditor())
            return editor->getConstrainer();
    return nullptr;
}

juce::BorderSize<int> CustomStandaloneFilterWindow::DecoratorConstrainer::getAdditionalBorder() const
{
    juce::BorderSize<int> border;
    if (auto* peer = window.getPeer())
        if (auto frame = peer->getFrameSizeIfPresent())
            border = *frame;

    const auto contentBorder = window.getContentComponentBorder();
    // Adds the native frame and the content border side by side.
    border = {border.getTop() + contentBorder.getTop(), border.getLeft() + contentBorder.getLeft(),
              border.getBottom() + contentBorder.getBottom(), border.getRight() + contentBorder.getRight()};

    // While the strip shows, its unscaled height is added at the top.
    if (auto* content = window.getMainContent(); content != nullptr && content->isShowingNotification())
        border.setTop(border.getTop() + CustomMainContentComponent::notificationHeight);
    return border;
}

void CustomStandaloneFilterWindow::DecoratorConstrainer::checkBounds(juce::Rectangle<int>& bounds,
                                                                     const juce::Rectangle<int>& previousBounds,
                                                                     const juce::Rectangle<int>& limits,
                                                                     bool isStretchingTop, bool isStretchingLeft,
                                                                     bool isStretchingBottom, bool isStretchingRight)
{
    auto* wrapped = getWrappedConstrainer();
    if (wrapped == nullptr)
        return;

    const auto border = getAdditionalBorder();
    // With a 30 px frame top, the 30 px strip and no other border, a 660 px tall window leaves 600
    // px for the editor's constrainer. Its answer then gets the 60 px added back.
    auto requested = border.subtractedFrom(bounds);
    wrapped->checkBounds(requested, border.subtractedFrom(previousBounds), limits, isStretchingTop, isStretchingLeft,
                         isStretchingBottom, isStretchingRight);
    bounds = border.addedTo(requested);
}

//==============================================================================
CustomStandaloneFilterWindow::CustomStandaloneFilterWindow(const juce::String& title, juce::Colour backgroundColour,
                                                           std::unique_ptr<CustomStandalonePluginHolder> holder)
    : juce::DocumentWindow(title, backgroundColour,
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false),
      pluginHolder(std::move(holder))
{
    // The window goes on the desktop only once it is complete and placed. On the desktop, each of
    // the settings below destroys the native window and shows a new one at once: the first showed
    // at (0, 0) before it was placed, and a close request sent to it was lost with it.
    setConstrainer(&decoratorConstrainer);
    setLookAndFeel(&lookAndFeel);
    setUsingNativeTitleBar(true);

    setIcon(renderLogo(128));

    setContentOwned(new CustomMainContentComponent(*this), true);
    placeWindow();

    // The window is resizable only if the editor is, and it has no corner resizer of its own.
    if (auto* editor = pluginHolder->getProcessor()->getActiveEditor())
        setResizable(editor->isResizable(), false);

    // A native peer exists only after this call, so the peer-level constrainer and the larger icon
    // are set here.
    addToDesktop();
    if (auto* peer = getPeer()) {
        peer->setConstrainer(&decoratorConstrainer);
        peer->setIcon(renderLogo(256));
    }
}

CustomStandaloneFilterWindow::~CustomStandaloneFilterWindow()
{
    // The position is saved before teardown, while the holder still exists.
    pluginHolder->setStandAloneValue("windowX", getX());
    pluginHolder->setStandAloneValue("windowY", getY());
    pluginHolder->stopPlaying();
    // Deletes the content, and with it the editor, before the holder and its processor are
    // released.
    clearContentComponent();
    pluginHolder = nullptr;
    setLookAndFeel(nullptr);
}

void CustomStandaloneFilterWindow::placeWindow()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto storedX = pluginHolder->getStandAloneValue("windowX");
    const auto storedY = pluginHolder->getStandAloneValue("windowY");
    // A missing stored value becomes the no-position marker.
    const int x = storedX.isVoid() ? noStoredPosition : (int) storedX;
    const int y = storedY.isVoid() ? noStoredPosition : (int) storedY;

    juce::Rectangle<int> bounds;
    if (x != noStoredPosition && y != noStoredPosition) {
        const auto wanted = juce::Rectangle<int>(x, y, getWidth(), getHeight());
        // The stored position is clamped into the display under it. On a 1920 px wide area, an 800
        // px window stored at x 1500 moves to x 1120. If the window is wider than the area, its
        // left edge stays at the area's left.
        const auto area = displays.getDisplayForRect(wanted)->userArea;
        bounds =
            wanted.withPosition(juce::jlimit(area.getX(), std::max(area.getX(), area.getRight() - getWidth()), x),
                                juce::jlimit(area.getY(), std::max(area.getY(), area.getBottom() - getHeight()), y));
    } else {
        const auto area = displays.getPrimaryDisplay()->userArea;
        // Without a stored position, the window is centred on the primary display.
        bounds = juce::Rectangle<int>(area.getCentreX() - getWidth() / 2, area.getCentreY() - getHeight() / 2,
                                      getWidth(), getHeight());
    }
    setBoundsConstrained(bounds);
}

void CustomStandaloneFilterWindow::closeButtonPressed()
{
    // Saves the plug-in state before asking the application to quit.
    pluginHolder->savePluginState();
    juce::JUCEApplicationBase::quit();
}

CustomStandaloneFilterWindow::CustomMainContentComponent* CustomStandaloneFilterWindow::getMainContent() const
{
    // Null when there is no content or the content is of another type.
    return dynamic_cast<CustomMainContentComponent*>(getContentComponent());
}

//==============================================================================
CustomStandaloneFilterWindow::CustomMainContentComponent::CustomMainContentComponent(
    CustomStandaloneFilterWindow& window)
    : owner(window)
{
    auto* holder = owner.getPluginHolder();
    editor.reset(holder->getProcessor()->createEditorIfNeeded());

    inputMutedValue.referTo(holder->getMuteInputValue());

    if (editor != nullptr) {
        editor->addComponentListener(this);
        // Sizes the content to the editor before showing it, so the window opens at the editor's
        // size.
        followEditorSize();
        addAndMakeVisible(editor.get());
    }

    addChildComponent(notification);

    // Only processors flagged with a potential feedback loop follow the mute value. For all others
    // the strip stays hidden.
    if (holder->getProcessorHasPotentialFeedbackLoop()) {
        inputMutedValue.addListener(this);
        shouldShowNotification = inputMutedValue.getValue();
    }

    notification.setVisible(shouldShowNotification);
    layoutNotification();
}

CustomStandaloneFilterWindow::CustomMainContentComponent::~CustomMainContentComponent()
{
    if (editor != nullptr) {
        // The listener is removed before the editor is deleted, so no resize callback reaches this
        // component during teardown.
        editor->removeComponentListener(this);
        editor = nullptr;
    }
}

void CustomStandaloneFilterWindow::CustomMainContentComponent::resized()
{
    layoutNotification();
}

void CustomStandaloneFilterWindow::CustomMainContentComponent::layoutNotification()
{
    if (!shouldShowNotification)
        return;

    // The strip sits under the editor's toolbar and overlays the editor without moving it; it
    // follows the interface scale, or at 200 % it would cover the toolbar's buttons.
    const auto* productEditor = dynamic_cast<const ZelvoUI::BaseAudioProcessorEditor*>(editor.get());
    const float scale = productEditor != nullptr ? productEditor->getScale() : 1.0f;
    // At scale 2 the strip starts at 48 px and is 60 px tall. Both values are clamped to the
    // component's height.
    const int top = std::min(getHeight(), (int) (scale * (float) toolbarHeight));
    const int height = std::min(getHeight() - top, (int) (scale * (float) notificationHeight));
    notification.setBounds(0, top, getWidth(), height);
    // The strip stays above the editor, which it overlays.
    notification.toFront(false);
}

void CustomStandaloneFilterWindow::CustomMainContentComponent::valueChanged(juce::Value& value)
{
    // The strip shows exactly while the input is muted.
    shouldShowNotification = value.getValue();
    notification.setVisible(shouldShowNotification);
    layoutNotification();
}

void CustomStandaloneFilterWindow::CustomMainContentComponent::buttonClicked(juce::Button*)
{
    // Any button click reported to this component opens the audio settings dialog.
    owner.getPluginHolder()->showAudioSettingsDialog();
}

void CustomStandaloneFilterWindow::CustomMainContentComponent::componentMovedOrResized(juce::Component&, bool, bool)
{
    followEditorSize();
}

void CustomStandaloneFilterWindow::CustomMainContentComponent::followEditorSize()
{
    // Maps the editor's bounds through its transform. An editor 400 × 300 drawn at scale 2 makes
    // the content 800 × 600.
    const auto rect = getLocalArea(editor.get(), editor->getLocalBounds());
    setSize(rect.getWidth(), rect.getHeight());
}
