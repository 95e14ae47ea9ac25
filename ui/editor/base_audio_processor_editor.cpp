/*
 * Builds and tears down the editor frame and keeps state shared by every editor in the process: a
 * list of open editors that decides the default look and feel and when the Theme's images are
 * released, and a flag that limits the automatic update check. initialize() registers the editor,
 * builds the panels from the subclass's factories, wires the toolbar callbacks and applies the
 * stored scale.
 */
#include "ui/editor/base_audio_processor_editor.h"

#include <cmath>
#include <utility>
#include <vector>

#include "ui/look/theme.h"
#include "online/download_address.h"

namespace ZelvoUI {
namespace {

// The main panel is laid out at 1200 × 500 and shown at two thirds of that.
constexpr float mainComponentScale = 2.0f / 3.0f;
// About 33 refreshes of the toolbar's CPU meter per second.
constexpr int editorTimerMs = 30;
constexpr const char* scaleKey = "Scale";
constexpr const char* bubbleKey = "Bubble";

// A hand-edited or damaged settings file must not leave the window too small to reach the menu
// or the resizer, nor larger than any screen.
float storedScale(juce::PropertySet& settings)
{
    const auto& steps = Theme::get().scaleSteps;
    // A missing key reads as 1.0; a NaN or infinite value also becomes 1, and anything else is
    // clamped into the theme's scale steps, so an oversized value becomes steps.back().
    const auto stored = (float) settings.getDoubleValue(scaleKey, 1.0);
    if (!std::isfinite(stored))
        return 1.0f;
    return juce::jlimit(steps.front(), steps.back(), stored);
}

// A plug-in host may show several editors at once, of one processor or of many, and open and
// close them in any order. The newest open editor's look and feel is the default one, and the
// Theme's branding images live while any editor is open. Message thread only.
std::vector<BaseAudioProcessorEditor*>& openEditors()
{
    static std::vector<BaseAudioProcessorEditor*> editors;
    return editors;
}

// The automatic update check runs at most once per process, however many editors open.
bool automaticUpdateCheckStarted = false;

}  // namespace

BaseAudioProcessorEditor::BaseAudioProcessorEditor(BaseAudioProcessor& processorToUse)
    : juce::AudioProcessorEditor(processorToUse),
      processor(processorToUse)
{ }

BaseAudioProcessorEditor::~BaseAudioProcessorEditor()
{
    // setLookAndFeel(nullptr) detaches the editor from mainLookAndFeel, a member that is destroyed
    // after this body runs.
    resizer = nullptr;
    setLookAndFeel(nullptr);
    auto& editors = openEditors();
    std::erase(editors, this);
    // If this editor's look and feel is the default, it passes to the newest remaining editor, or
    // is cleared when none is left.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &mainLookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel(editors.empty() ? nullptr : &editors.back()->mainLookAndFeel);
    // Stopped before the toolbar goes, since the timer calls into it.
    stopTimer();
    aboutWindow = nullptr;
    // The last editor to close releases the Theme's branding images.
    if (editors.empty()) {
        auto& theme = Theme::get();
        theme.appIconImage = {};
        theme.logoImage = {};
        theme.toolbarImage = {};
    }
    messageBox.close();
    tooltipWindow = nullptr;
    toolBar = nullptr;
    mainComponent = nullptr;
}

void BaseAudioProcessorEditor::initialize()
{
    openEditors().push_back(this);
    juce::LookAndFeel::setDefaultLookAndFeel(&mainLookAndFeel);
    addAndMakeVisible(contentComponent);

    mainComponent = createMainComponent();
    toolBar = createToolBar();
    contentComponent.addAndMakeVisible(*mainComponent);
    contentComponent.addAndMakeVisible(*toolBar);

    const int toolbarHeight = Theme::get().toolbarHeight;
    mainComponent->setTransform(juce::AffineTransform::scale(mainComponentScale));
    // Below the toolbar: in the panel's own coordinates, so that after the transform it starts at
    // the toolbar's height.
    mainComponent->setTopLeftPosition(0, toolbarHeight * 3 / 2);
    // The panel's bounds after the transform set the frame's size: a 1200 × 500 panel gives about
    // 800 × 333, and the content adds the toolbar's height.
    const auto panelBounds = mainComponent->getBoundsInParent();
    const int width = panelBounds.getWidth(), height = panelBounds.getHeight();
    setResizable(false, false);
    contentComponent.setSize(width, toolbarHeight + height);
    toolBar->setBounds(0, 0, width, toolbarHeight);

    startTimer(editorTimerMs);

    auto* settings = processor.getSettings();
    toolBar->onAbout = [this] { showAboutWindow(); };
    toolBar->onCheckForUpdates = [this] { checkForUpdates(false); };
    toolBar->onPresetMessage = [this](const juce::MessageBoxOptions& options, std::function<void(int)> onAnswer) {
        messageBox.show(options, std::move(onAnswer));
    };
    toolBar->onScaleChanged = [this](float newScale) { setScale(true, newScale); };
    toolBar->onShowBubblesChanged = [this, settings](bool show) {
        mainComponent->setShowBubbles(show);
        if (settings != nullptr)
            settings->setValue(bubbleKey, show);
    };

    const bool showBubbles = settings == nullptr || settings->getBoolValue(bubbleKey, true);
    toolBar->setShowBubbles(showBubbles);
    mainComponent->setShowBubbles(showBubbles);

    const int resizerSize = Theme::get().resizerSize;
    resizer = std::make_unique<CustomResizer>(contentComponent,
                                              [this](float newScale, bool store) { setScale(store, newScale); });
    contentComponent.addAndMakeVisible(*resizer);
    resizer->setAlwaysOnTop(true);
    resizer->setBounds(width - resizerSize, toolbarHeight + height - resizerSize, resizerSize, resizerSize);

    tooltipWindow = std::make_unique<juce::TooltipWindow>(this, Theme::get().tooltipDelayMs);

    checkForUpdates(true);
    setLookAndFeel(&mainLookAndFeel);
    // The scale starts at 0, which neither the clamped value nor the default 1 equals, so this
    // first call always applies the transform and sizes the editor.
    setScale(true, settings == nullptr ? 1.0f : storedScale(*settings));
    postInitialize();
}

void BaseAudioProcessorEditor::setScale(bool store, float newScale)
{
    if (newScale != scale) {
        scale = newScale;
        contentComponent.setTransform(juce::AffineTransform::scale(scale));
        // Example: at scale 1.5 an 800 × 363 content component gives an editor of about 1200 ×
        // 545.
        const auto scaledBounds = contentComponent.getBoundsInParent();
        setSize(scaledBounds.getWidth(), scaledBounds.getHeight());
    }
    if (store) {
        toolBar->setCurrentScale(scale);
        if (auto* settings = processor.getSettings())
            settings->setValue(scaleKey, scale);
    }
}

void BaseAudioProcessorEditor::showAboutWindow()
{
    if (aboutWindow != nullptr)
        return;
    // Only one About window at a time; its close callback resets the pointer, which destroys it,
    // and it opens at the current scale.
    aboutWindow = std::make_unique<AboutWindow>([this] { aboutWindow = nullptr; }, scale);
    aboutWindow->centreAroundComponent(this, aboutWindow->getWidth(), aboutWindow->getHeight());
    aboutWindow->setVisible(true);
}

void BaseAudioProcessorEditor::checkForUpdates(bool automatic)
{
    if (automatic) {
        // The flag is set by the first automatic call even when no check is due, so later editors
        // in this process skip the due-check too.
        if (std::exchange(automaticUpdateCheckStarted, true) || !processor.getSharedInstanceData().isUpdateCheckDue())
            return;
    }
    toolBar->setUpdateCheckInProgress(true);
    versionChecking.checkForLatestVersion(
        [this, automatic](VersionChecking::VersionResult result) { checkForUpdatesCallback(result, automatic); });
}

void BaseAudioProcessorEditor::checkForUpdatesCallback(VersionChecking::VersionResult& result, bool automatic)
{
    // A manual check reports any outcome in a dialog; an automatic one shows a toolbar note only
    // when it succeeded with a download address.
    if (!automatic)
        showUpdateDialog(result);
    else if (result.success && result.downloadUrl.isNotEmpty())
        toolBar->showNotification(result.message, [this, url = result.downloadUrl] {
            DownloadAddress::openInBrowser(url);
            toolBar->hideNotification();
        });
    toolBar->setUpdateCheckInProgress(false);
}

void BaseAudioProcessorEditor::showUpdateDialog(const VersionChecking::VersionResult& result)
{
    auto options = juce::MessageBoxOptions().withMessage(result.message).withAssociatedComponent(&contentComponent);
    // A failed check shows a warning; the latest version, or no download address, gets a
    // one-button notice; otherwise a second button offers the download.
    if (!result.success) {
        messageBox.show(
            options.withIconType(juce::MessageBoxIconType::WarningIcon).withTitle("Error").withButton("OK"));
        return;
    }
    options = options.withIconType(juce::MessageBoxIconType::InfoIcon).withTitle("Check for updates");
    if (result.isLatest || result.downloadUrl.isEmpty()) {
        messageBox.show(options.withButton("OK"));
        return;
    }
    messageBox.show(options.withButton("Download").withButton("Ok"), [url = result.downloadUrl](int chosen) {
        if (chosen == 1)
            DownloadAddress::openInBrowser(url);
    });
}

void BaseAudioProcessorEditor::timerCallback()
{
    toolBar->refreshCpuMeter();
}

}  // namespace ZelvoUI
