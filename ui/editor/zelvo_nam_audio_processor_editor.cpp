/*
 * Builds the product's editor on top of the base editor. The constructor only sets the shared
 * Theme's branding and an initial size; create then calls initialize. createMainComponent and
 * createToolBar supply this product's main component and toolbar. postInitialize then links
 * toolbar actions, the tuner overlay, MIDI preset moves and the processor's file-change callback
 * to this editor, and the destructor removes the processor-side hooks again. timerCallback extends
 * the base timer to poll load results, meters, tuner state and MIDI learning. Files reach the main
 * component by drag and drop or an asynchronous file chooser. Library folder lists live in the
 * processor's settings and are read and written through LibraryRoots.
 */
#include "ui/editor/zelvo_nam_audio_processor_editor.h"

#include "vantrel_resources.h"
#include "ui/windows/audio_settings_dialog_host.h"
#include "ui/controls/asset_scanner.h"
#include "ui/editor/library_roots.h"
#include "ui/look/theme.h"
#include "ui/editor/midi_learn_menu.h"
#include "ui/editor/tool_bar.h"

namespace {

// Side in pixels of the square image the app icon SVG is drawn into.
constexpr int appIconSize = 128;
// The folder of the file last opened from the main menu.
constexpr const char* openFolderKey = "OpenFileFolder";

// Stored as the Theme's about text in setBranding.
const char* const attribution =
    "Amplifier models run on the product's own engine for the .nam model format. See the included license "
    "files for third-party notices.\n\nModel engine v1.0.0\n";

// Draws the bundled SVG into a transparent 128-pixel square. If the SVG cannot be parsed, the
// blank transparent image is returned.
juce::Image renderAppIcon()
{
    juce::Image icon(juce::Image::ARGB, appIconSize, appIconSize, true);
    if (auto drawing = juce::Drawable::createFromImageData(VantrelResources::appiconlarge_svg,
                                                           VantrelResources::appiconlarge_svgSize)) {
        juce::Graphics g(icon);
        drawing->drawWithin(g, icon.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
    return icon;
}

}  // namespace

// Only branding and an initial size are set here; the rest of the setup happens in initialize,
// which create calls.
ZelvoNAMAudioProcessorEditor::ZelvoNAMAudioProcessorEditor(ZelvoNAMAudioProcessor& processorToUse)
    : ZelvoUI::BaseAudioProcessorEditor(processorToUse),
      namProcessor(processorToUse)
{
    setBranding();
    setSize(400, 300);
}

// Clears every processor hook whose callback captures this editor, so the processor holds no
// callback into a destroyed editor. The tuner is closed because it shows only in this editor. The
// library window is reset explicitly, because its callbacks also capture this.
ZelvoNAMAudioProcessorEditor::~ZelvoNAMAudioProcessorEditor()
{
    // The tuner mutes the output and is shown only here: it closes with the window.
    namProcessor.setTunerActive(false);
    namProcessor.getMidiControl().resetPresetMover();
    namProcessor.setFileChangeCallback(nullptr);
    libraryPathsWindow = nullptr;
}

juce::AudioProcessorEditor* ZelvoNAMAudioProcessorEditor::create(ZelvoNAMAudioProcessor& processor)
{
    // The unique_ptr is released only after initialize returns, so the editor is freed if
    // initialize throws.
    auto editor = std::make_unique<ZelvoNAMAudioProcessorEditor>(processor);
    editor->initialize();
    return editor.release();
}

// Writes into the shared Theme, so any later reader of Theme::get sees these values. It runs in
// the constructor, before create calls initialize.
void ZelvoNAMAudioProcessorEditor::setBranding()
{
    auto& theme = ZelvoUI::Theme::get();
    theme.aboutText = attribution;
    theme.logoImage = juce::ImageCache::getFromMemory(VantrelResources::logo192_png, VantrelResources::logo192_pngSize);
    theme.accentColour = juce::Colour(0xffcc7f20);
    theme.darkAccentColour = juce::Colour(0xff9c6f08);
    theme.appIconImage = renderAppIcon();
    theme.toolbarImage =
        juce::ImageCache::getFromMemory(VantrelResources::toolbar_png, VantrelResources::toolbar_pngSize);
    theme.backgroundColour = juce::Colour(0xff080808);
}

std::unique_ptr<ZelvoUI::BaseMainComponent> ZelvoNAMAudioProcessorEditor::createMainComponent()
{
    return std::make_unique<MainComponent>(namProcessor);
}

std::unique_ptr<ZelvoUI::BaseToolBar> ZelvoNAMAudioProcessorEditor::createToolBar()
{
    return std::make_unique<ToolBar>(namProcessor);
}

void ZelvoNAMAudioProcessorEditor::postInitialize()
{
    // The main component's library folders request opens the single library paths window.
    getMainComponent().onShowLibraryFolders = [this] { showLibraryPathsWindow(); };

    // Only the standalone program has a host for the audio settings.
    if (auto* host = ZelvoUI::AudioSettingsDialogHost::getInstance())
        toolBar->setOnAudioSettings([host] { host->showAudioSettingsDialog(); });
    // The static_cast relies on toolBar holding the ToolBar that createToolBar returns.
    auto& productToolBar = static_cast<ToolBar&>(*toolBar);
    productToolBar.onOpenModelFile = [this] { chooseFileToOpen(MainComponent::AssetKind::model); };
    productToolBar.onOpenCabinetFile = [this] { chooseFileToOpen(MainComponent::AssetKind::cabinet); };
    productToolBar.modelSettings = &namProcessor.getModelSettings();
    // Toggles the processor's tuner flag and shows the result at once, rather than waiting for the
    // next timer tick.
    productToolBar.onTuner = [this] {
        namProcessor.setTunerActive(!namProcessor.isTunerActive());
        showTunerState();
    };

    // Over the amplifier face, under the corner resizer.
    contentComponent.addChildComponent(tunerOverlay);
    // The overlay takes the main component's bounds within the shared content component, so it
    // covers exactly the amplifier face.
    tunerOverlay.setBounds(mainComponent->getBoundsInParent());
    // Shows the tuner at once if the processor's tuner was already active when this editor opened.
    showTunerState();

    // Presets chosen by MIDI are left as the preset menu leaves them, asking first when wanted.
    productToolBar.midiControl = &namProcessor.getMidiControl();
    namProcessor.getMidiControl().setPresetMover([this](MidiControl::PresetMove move) {
        toolBar->getPresetCommands().leaveCurrentPresetThen(std::move(move));
    });

    // Runs when the processor changes its files; it is cleared in the destructor.
    namProcessor.setFileChangeCallback([this] { showCurrentFiles(); });
}

// Only paths that name existing files reach the selectors. A path with no file behind it leaves
// that selector as it was.
void ZelvoNAMAudioProcessorEditor::showCurrentFiles()
{
    const juce::File model(namProcessor.getRequestedModelPath());
    if (model.existsAsFile())
        getMainComponent().modelSelector().setCurrentFile(model);
    const juce::File impulseResponse(namProcessor.getRequestedIRPath());
    if (impulseResponse.existsAsFile())
        getMainComponent().irSelector().setCurrentFile(impulseResponse);
}

// Reads both library lists from settings again and hands them to the main component. It is called
// after any list is written.
void ZelvoNAMAudioProcessorEditor::refreshLibraryRoots()
{
    auto& settings = *processor.getSettings();
    getMainComponent().setLibraryRoots(
        ZelvoUI::LibraryRoots::read(settings, ZelvoUI::LibraryRoots::modelKey),
        ZelvoUI::LibraryRoots::read(settings, ZelvoUI::LibraryRoots::impulseResponseKey));
}

// Only one window at a time: a request while one is open does nothing.
void ZelvoNAMAudioProcessorEditor::showLibraryPathsWindow()
{
    if (libraryPathsWindow != nullptr)
        return;

    auto& settings = *processor.getSettings();
    using namespace ZelvoUI;
    // Each list's callback writes that list back under its own key and refreshes the main
    // component. The last callback destroys the window through this pointer when it closes.
    libraryPathsWindow = std::make_unique<LibraryPathsWindow>(
        LibraryRoots::read(settings, LibraryRoots::modelKey),
        LibraryRoots::read(settings, LibraryRoots::impulseResponseKey),
        [this, &settings](const juce::Array<juce::File>& folders) {
            LibraryRoots::write(settings, LibraryRoots::modelKey, folders);
            refreshLibraryRoots();
        },
        [this, &settings](const juce::Array<juce::File>& folders) {
            LibraryRoots::write(settings, LibraryRoots::impulseResponseKey, folders);
            refreshLibraryRoots();
        },
        [this] { libraryPathsWindow = nullptr; });
    libraryPathsWindow->centreAroundComponent(this, libraryPathsWindow->getWidth(), libraryPathsWindow->getHeight());
    libraryPathsWindow->setVisible(true);
}

// Follows the processor's flag alone, so the overlay and toolbar button track a tuner opened or
// closed from anywhere, including the overlay's own close button.
void ZelvoNAMAudioProcessorEditor::showTunerState()
{
    const bool open = namProcessor.isTunerActive();
    tunerOverlay.setVisible(open);
    static_cast<ToolBar&>(*toolBar).setTunerOpen(open);
}

// The base class runs first; then load results, meters, tuner visibility, MIDI learning and state
// buttons are refreshed in turn.
void ZelvoNAMAudioProcessorEditor::timerCallback()
{
    ZelvoUI::BaseAudioProcessorEditor::timerCallback();
    getMainComponent().refreshLoadResults();
    getMainComponent().refreshMeters();
    showTunerState();
    refreshMidiLearning();
    toolBar->refreshStateButtons();
}

// Acts only when the learning target has changed. showsLearning is worked out before
// shownLearningTarget is overwritten, because it asks whether the toolbar note still shows the
// waiting text for the old target.
void ZelvoNAMAudioProcessorEditor::refreshMidiLearning()
{
    const int learning = namProcessor.getMidiControl().getLearningTarget();
    if (learning == shownLearningTarget)
        return;
    const auto* note = dynamic_cast<const juce::Button*>(toolBar->findChildWithID("notification"));
    const bool showsLearning = shownLearningTarget != MidiBindings::none && note != nullptr && note->isVisible() &&
                               note->getButtonText() == ZelvoUI::MidiLearnMenu::waitingText(shownLearningTarget);
    shownLearningTarget = learning;
    getMainComponent().refreshMidiLearning();
    // A new target replaces the note with its waiting text, and clicking the note cancels
    // learning. When a later poll sees no target, the note is hidden only if it still shows the
    // old target's text.
    if (learning != MidiBindings::none)
        toolBar->showNotification(ZelvoUI::MidiLearnMenu::waitingText(learning),
                                  [this] { namProcessor.getMidiControl().cancelLearning(); });
    else if (showsLearning)  // a note that came since, such as a new version's, stays
        toolBar->hideNotification();
}

// Maps the drop point into the main component's coordinates once, then sorts the files. A folder
// over the library folders button joins the library; anything else, including a folder dropped
// elsewhere, goes to the plain list. Dropping two .nam files loads only the first, as the kind
// that kindAt reports for the drop point.
void ZelvoNAMAudioProcessorEditor::filesDropped(const juce::StringArray& files, int x, int y)
{
    auto& main = getMainComponent();
    const auto position = main.getLocalPoint(this, juce::Point<int>(x, y));
    juce::Array<juce::File> plainFiles;
    for (const auto& path : files) {
        const juce::File file(path);
        if (file.isDirectory() && main.libraryFoldersButtonComponent().getBounds().contains(position))
            addLibraryFolder(file);
        else
            plainFiles.add(file);
    }
    // One model or cabinet plays at a time: the first file is the one meant.
    if (!plainFiles.isEmpty())
        main.loadFile(main.kindAt(position), plainFiles.getFirst());
}

// Starts in the folder saved under openFolderKey when it is still an absolute path to an existing
// directory, and otherwise in the home directory. The chooser is kept in a member because
// launchAsync returns at once and the chooser must stay alive until its callback runs; a new call
// replaces any earlier chooser.
void ZelvoNAMAudioProcessorEditor::chooseFileToOpen(MainComponent::AssetKind kind)
{
    const bool isModel = kind == MainComponent::AssetKind::model;
    auto& settings = *processor.getSettings();
    const auto lastFolder = settings.getValue(openFolderKey);
    auto startFolder = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    if (juce::File::isAbsolutePath(lastFolder) && juce::File(lastFolder).isDirectory())
        startFolder = juce::File(lastFolder);

    // The model chooser accepts .nam or .wav files; the cabinet chooser accepts only .wav.
    fileChooser = std::make_unique<juce::FileChooser>(isModel ? "Open model file" : "Open cabinet file", startFolder,
                                                      isModel ? "*.nam;*.wav" : "*.wav");
    fileChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [this, kind, &settings](const juce::FileChooser& chooser) {
                                 const auto file = chooser.getResult();
                                 // An empty File result means the user cancelled, so neither the
                                 // saved folder nor the loaded file changes.
                                 if (file == juce::File())
                                     return;  // cancelled
                                 // The folder is saved before loading, so it is remembered even if
                                 // the file then fails to load.
                                 settings.setValue(openFolderKey, file.getParentDirectory().getFullPathName());
                                 getMainComponent().loadFile(kind, file);
                             });
}

// Checks the folder once for .nam and once for .wav files and adds it to each matching library
// list. A folder that offers both joins both lists, and a list that already holds the folder is
// not written again. If neither kind matches, a message appears in the cabinet half and nothing
// changes.
void ZelvoNAMAudioProcessorEditor::addLibraryFolder(const juce::File& folder)
{
    auto& settings = *processor.getSettings();
    bool offersFiles = false;
    for (const auto& [key, pattern] : {std::pair {ZelvoUI::LibraryRoots::modelKey, "*.nam"},
                                       std::pair {ZelvoUI::LibraryRoots::impulseResponseKey, "*.wav"}}) {
        if (!AssetScanner::offersAny(folder, pattern))
            continue;
        offersFiles = true;
        auto folders = ZelvoUI::LibraryRoots::read(settings, key);
        if (folders.addIfNotAlreadyThere(folder))
            ZelvoUI::LibraryRoots::write(settings, key, folders);
    }
    if (!offersFiles) {
        // A library offers the files in the folders inside it, not those lying in it directly.
        getMainComponent().showMessage(MainComponent::AssetKind::cabinet,
                                       folder.getFileName() + " holds no folders of .nam or .wav files to offer.");
        return;
    }
    // Runs once after both kinds have been checked, not once per list.
    refreshLibraryRoots();
    // An open library folders window would write back its older lists: it opens again with these.
    if (libraryPathsWindow != nullptr) {
        // Destroying the window first lets showLibraryPathsWindow's open check pass, so it builds
        // a new window from the lists just written.
        libraryPathsWindow = nullptr;
        showLibraryPathsWindow();
    }
}
