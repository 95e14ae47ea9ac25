// vantrel-guide-pictures: renders the user guide's pictures from the program's own components at
// an interface scale of 100 % (the window, the toolbar, the selectors, the library folders window
// and the audio settings dialog), labels them with callouts, and writes each as a one-page PDF
// (and a PNG to look at) into the given folder, with pictures.tmac telling groff their names and
// sizes.
// It runs in a home folder of its own inside the output folder, so it reads no settings of the
// user's, and its update check goes to a loopback port where nothing listens.
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "app/audio_settings/custom_audio_settings_component.h"
#include "app/audio_settings/custom_channel_selector_list_box.h"
#include "app/audio_settings/custom_simple_device_manager_input_level_meter.h"
#include "tools/callout_picture.h"
#include "tools/pdf_image.h"
#include "tools/sample_audio_device.h"
#include "ui/editor/library_roots.h"
#include "ui/editor/zelvo_nam_audio_processor_editor.h"
#include "ui/windows/default_popup_window.h"
#include "ui/windows/library_paths_window.h"

namespace {

using VantrelGuide::Callout;

// Sharp in print: every picture is drawn at twice its size on screen.
constexpr float pixelDensity = 2.0f;
// The guide's text width; a wider picture is scaled down to it.
constexpr float textWidthInches = 6.0f;

// The sample library the selectors and the library folders window show.
const char* const sampleFiles[] = {
    "Amps/Clean/bright-combo.nam",           "Amps/Clean/chime-combo.nam",
    "Amps/High gain/lead-stack.nam",         "Cabinets/Open back/2x12 open.wav",
    "Cabinets/Closed back/4x12 vintage.wav",
};

// Renders an area, given in the component's own coordinates, into a transparent ARGB image
// pixelDensity times as large. For example, an area of 300 x 24 gives a 600 x 48 image.
juce::Image snapshot(juce::Component& component, juce::Rectangle<int> area)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt((float) area.getWidth() * pixelDensity),
                      juce::roundToInt((float) area.getHeight() * pixelDensity), true);
    juce::Graphics g(image);
    // Moves the area's corner to the image origin and then doubles everything, so whatever lies
    // outside the area falls off the image.
    g.addTransform(juce::AffineTransform::translation((float) -area.getX(), (float) -area.getY()).scaled(pixelDensity));
    // True paints at full opacity, whatever alpha the component has.
    component.paintEntireComponent(g, true);
    return image;
}

// Searches depth first through every descendant, but not the parent itself, and returns the first
// one whose component ID matches, in child order. It throws instead of returning null, so a
// renamed ID stops the run with its name rather than misplacing a callout.
juce::Component& findById(juce::Component& parent, const juce::String& id)
{
    // A std::function rather than a plain lambda, so the lambda can call itself through the
    // captured reference.
    std::function<juce::Component*(juce::Component&)> search = [&](juce::Component& in) -> juce::Component* {
        for (auto* child : in.getChildren()) {
            if (child->getComponentID() == id)
                return child;
            if (auto* found = search(*child))
                return found;
        }
        return nullptr;
    };
    if (auto* found = search(parent))
        return *found;
    throw std::runtime_error("no component with the id " + id.toStdString());
}

// Where the child lies in the picture of `area` of the top component (all of it by default).
juce::Rectangle<int> placeOf(juce::Component& top, const juce::Component& child, juce::Rectangle<int> area = {})
{
    // Maps the child's bounds into the top component's coordinates, then subtracts the area's
    // corner so the rectangle matches a snapshot of that area. With the default empty area nothing
    // is subtracted. The result is in component units, not image pixels.
    return top.getLocalArea(&child, child.getLocalBounds()) - area.getPosition();
}

// Each add writes that picture's files at once and appends its line to sizes. writeSizes must
// therefore follow the last add for pictures.tmac to name them all.
class GuidePictures {
public:
    explicit GuidePictures(const juce::File& outputFolder)
        : folder(outputFolder)
    { }

    void add(const juce::String& name, const juce::Image& picture, const std::vector<Callout>& callouts,
             VantrelGuide::CalloutPlacement placement = VantrelGuide::CalloutPlacement::aboveAndBelow)
    {
        // The callouts are drawn onto the doubled image, so the density is passed along to scale
        // their rectangles to its pixels.
        const auto labelled = VantrelGuide::withCallouts(picture, pixelDensity, callouts, placement);
        const auto pdf = VantrelGuide::pdfOfImage(labelled, pixelDensity);
        const auto file = folder.getChildFile(name + ".pdf");
        if (!file.replaceWithData(pdf.getData(), pdf.getSize()))
            throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
        // The same picture as PNG, for a person to look at without the guide.
        const auto png = folder.getChildFile(name + ".png");
        // Deleted first because FileOutputStream writes on from the end of an existing file, which
        // would put the new PNG after the old one's bytes.
        png.deleteFile();
        juce::FileOutputStream stream(png);
        if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(labelled, stream))
            throw std::runtime_error("cannot write " + png.getFullPathName().toStdString());

        // The page is in points, 72 to the inch. Its width is capped at the text width and the
        // height keeps the page's ratio. A 900 x 300 point page is 12.5 in wide, so it prints at
        // 6.00i by 2.00i, while a 360 x 180 page stays at 5.00i by 2.50i.
        const auto page = VantrelGuide::pageSizeInPoints(labelled, pixelDensity);
        const float width = std::min(textWidthInches, page.x / 72.0f);
        const float height = width * page.y / page.x;
        // Each line defines a groff string named after the picture that holds the PDF's full path,
        // width and height.
        sizes << ".ds " << name << "-picture " << file.getFullPathName() << " " << juce::String(width, 2) << "i "
              << juce::String(height, 2) << "i\n";
    }

    // Rewrites the whole file as plain text with no Unicode header and newline line endings.
    void writeSizes() const
    {
        if (!folder.getChildFile("pictures.tmac").replaceWithText(sizes, false, false, "\n"))
            throw std::runtime_error("cannot write pictures.tmac");
    }

private:
    juce::File folder;
    // Begins with a roff comment line (the C++ escapes make it .\"), so groff skips the header.
    juce::String sizes {".\\\" Written by vantrel-guide-pictures: each picture's file, width and height.\n"};
};

// Builds a throwaway home with empty sample files, a settings file, and environment variables that
// point there. It has to run before any of the program's components exist, so that they find these
// settings.
void makeHome(const juce::File& home)
{
    // Clears what an earlier run left behind, so the library holds exactly the sample files.
    home.deleteRecursively();
    // Each entry becomes an empty file, with its folders created along the way.
    for (const char* file : sampleFiles)
        if (!home.getChildFile("Library").getChildFile(file).create())
            throw std::runtime_error("cannot create the sample library");
    const auto settings = home.getChildFile(".config/Zelvo engineering/Vantrel/Vantrel.cfg");
    settings.getParentDirectory().createDirectory();
    auto json = std::make_unique<juce::DynamicObject>();
    // Both addresses use port 9 on the loopback interface, so network requests fail at once
    // without leaving the machine.
    json->setProperty("ServiceURL", "http://127.0.0.1:9");
    json->setProperty("InternetProbeURLs", "http://127.0.0.1:9");
    // Points the model and cabinet roots at the sample library, so the selectors scan it.
    json->setProperty(ZelvoUI::LibraryRoots::modelKey, home.getChildFile("Library/Amps").getFullPathName());
    json->setProperty(ZelvoUI::LibraryRoots::impulseResponseKey,
                      home.getChildFile("Library/Cabinets").getFullPathName());
    // The var takes the released object, so the unique_ptr no longer owns it.
    if (!settings.replaceWithText(juce::JSON::toString(juce::var(json.release()))))
        throw std::runtime_error("cannot write the settings");
    // Temporary and runtime files land in the same home, keeping the run out of the user's
    // folders.
    for (const char* variable : {"HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
        setenv(variable, home.getFullPathName().toRawUTF8(), 1);
    setenv("XDG_CONFIG_HOME", home.getChildFile(".config").getFullPathName().toRawUTF8(), 1);
}

// Makes three pictures from the one editor: the whole window, its 24-unit top strip, and the area
// around the selectors. Callout rectangles come from component IDs or accessors, so they follow
// the live layout.
void drawEditor(GuidePictures& pictures, ZelvoNAMAudioProcessorEditor& editor)
{
    // The knobs and switches are found by their parameter IDs, the other parts by plain names.
    const auto place = [&](const char* id) { return placeOf(editor, findById(editor, id)); };
    pictures.add("window", snapshot(editor, editor.getLocalBounds()),
                 {{place(ParameterIds::input), "Input"},
                  {place(ParameterIds::noiseGateActive), "Gate"},
                  {place(ParameterIds::threshold), "Threshold"},
                  {place(ParameterIds::eqActive), "EQ"},
                  {place(ParameterIds::bass), "Bass"},
                  {place(ParameterIds::middle), "Middle"},
                  {place(ParameterIds::treble), "Treble"},
                  {place(ParameterIds::irActive), "IR"},
                  {place(ParameterIds::output), "Output"},
                  {place("modelSelector").withTrimmedLeft(place("modelSelector").getWidth() / 2), "Model selector"},
                  {place("irSelector").withTrimmedRight(place("irSelector").getWidth() / 2), "Cabinet selector"},
                  {place("libraryFolders"), "Library folders"}});

    // Starts at the origin, so the full-editor place() rectangles already line up with this
    // snapshot.
    const juce::Rectangle<int> toolbar(0, 0, editor.getWidth(), 24);
    pictures.add("toolbar", snapshot(editor, toolbar),
                 {{place("previous"), "Previous preset"},
                  {place("next"), "Next preset"},
                  {place("preset"), "Current preset: click for the preset menu"},
                  {place("save"), "Save"},
                  {place("saveAs"), "Save as"},
                  {place("delete"), "Delete"},
                  {place("stateA"), "State A"},
                  {place("copy"), "Copy A to B"},
                  {place("stateB"), "State B"},
                  {place("cpuMeter"), "CPU load"},
                  {place("menu"), "Main menu"}});

    auto& model = editor.getMainComponent().modelSelector();
    // The union of the two selectors and the folders button, grown by 8 units on every side.
    // inArea subtracts its corner so the callouts match this cropped snapshot.
    const auto area =
        place("modelSelector").getUnion(place("irSelector")).getUnion(place("libraryFolders")).expanded(8);
    const auto inArea = [&](const juce::Component& child) { return placeOf(editor, child, area); };
    pictures.add("selectors", snapshot(editor, area),
                 {{inArea(model.getFolderButton()), "Folder: click for the folder tree"},
                  {inArea(model.getAssetButton()), "Model: click for the folder's files"},
                  {inArea(model.getPreviousButton()), "Previous"},
                  {inArea(model.getNextButton()), "Next"},
                  {inArea(findById(editor, "irSelector")), "Cabinet selector"},
                  {inArea(findById(editor, "libraryFolders")), "Library folders"}});
}

// Built with sample paths outside the home, drawn once, and destroyed on return.
void drawLibraryFolders(GuidePictures& pictures)
{
    // Folders as a player's would read; the window only shows them.
    LibraryPathsWindow window({juce::File("/home/player/Music/Amps")}, {juce::File("/home/player/Music/Cabinets")}, {},
                              {}, {});
    auto& models = window.getModelFolderEditor();
    auto& cabinets = window.getIrFolderEditor();
    const auto place = [&](const juce::Component& child) { return placeOf(window, child); };
    pictures.add("library-folders", snapshot(window, window.getLocalBounds()),
                 {{place(models.getList()), "Model folders"},
                  // One callout for the pair: a line from "Add..." would cross "Remove".
                  {place(models.getRemoveButton()), "Add a folder, or remove the selected one"},
                  {place(cabinets.getList()), "Cabinet (impulse response) folders"},
                  {place(window.getOkButton()), "Close"}},
                 VantrelGuide::CalloutPlacement::right);
}

void drawAudioSettings(GuidePictures& pictures)
{
    // Two device types, both offering the sample interface, so the type box has two entries.
    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType(VantrelGuide::makeSampleDeviceType("ALSA"));
    devices.addAudioDeviceType(VantrelGuide::makeSampleDeviceType("JACK"));
    devices.setCurrentAudioDeviceType("ALSA", true);
    // Asks for two inputs and two outputs with no saved state. The sample device's open always
    // succeeds, so the dialog shows an open device.
    devices.initialise(2, 2, nullptr, false);

    // The mute state and level settings are locals that must outlast the component referring to
    // them.
    juce::Value muted(true);
    juce::PropertySet levelSettings;
    auto content = std::make_unique<ZelvoUI::CustomAudioSettingsComponent>(devices, 2, 2, true, muted);
    content->showInterfaceLevelField(levelSettings);
    content->setSize(500, 550);
    content->setToRecommendedSize();
    auto& settings = *content;
    ZelvoUI::PopupWindow::LaunchOptions options;
    options.title = "Audio Settings";
    // The window takes over the content, and settings stays valid while the window lives. Locals
    // are destroyed in reverse order, so the window and its content go before levelSettings, muted
    // and devices.
    options.content.setOwned(content.release());
    const auto window = options.create();

    auto& panel = *settings.getDeviceSelector().getSettingsPanel();
    const auto place = [&](const juce::Component* child) { return placeOf(*window, *child); };
    pictures.add("audio-settings", snapshot(*window, window->getLocalBounds()),
                 {{place(&settings.getMuteInputButton()), "Mute audio input"},
                  {place(settings.getDeviceSelector().getDeviceTypeBox()), "Device type"},
                  {place(panel.getOutputDeviceBox()), "Output device"},
                  {place(panel.getTestButton()), "Test tone"},
                  {place(panel.getInputDeviceBox()), "Input device"},
                  {place(panel.getInputLevelMeter()), "Input level"},
                  {place(panel.getOutputChannelList()), "Output channels"},
                  {place(panel.getInputChannelList()), "Input channels"},
                  {place(panel.getSampleRateBox()), "Sample rate"},
                  {place(panel.getBufferSizeBox()), "Buffer size"},
                  {place(settings.getInterfaceLevelField()), "Interface input level"}},
                 VantrelGuide::CalloutPlacement::right);
}

// Pumps the message loop until neither selector is scanning. It returns false after 20000 ms, so a
// stuck scan ends the run instead of hanging it.
bool waitUntilScanned(ZelvoNAMAudioProcessorEditor& editor)
{
    auto& main = editor.getMainComponent();
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (main.modelSelector().isScanning() || main.irSelector().isScanning()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        // Handles queued messages for up to 10 ms per turn, so the scans' results reach the
        // selectors.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

}  // namespace

// Exits with 2 on wrong usage and with 1 on any failure, printing the message on the error stream.
// It exits with 0 once every picture and pictures.tmac are written.
int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: vantrel-guide-pictures <output folder>\n";
        return 2;
    }
    // A relative folder is resolved against the working directory.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    try {
        if (!folder.createDirectory())
            throw std::runtime_error("cannot create " + folder.getFullPathName().toStdString());
        // The home lies inside the output folder and is deleted at the end only when every step
        // succeeded.
        const auto home = folder.getChildFile("home");
        makeHome(home);
        // Drawn headless whatever desktop the build runs on, so the pictures are the same everywhere.
        unsetenv("DISPLAY");

        // Created after the environment changes, so the JUCE runtime and everything after it see
        // the throwaway home.
        juce::ScopedJuceInitialiser_GUI juceRuntime;
        GuidePictures pictures(folder);
        {
            // The inner scope destroys the editor and then the processor before the sizes are
            // written and the home is deleted.
            ZelvoNAMAudioProcessor processor;
            std::unique_ptr<ZelvoNAMAudioProcessorEditor> editor(
                static_cast<ZelvoNAMAudioProcessorEditor*>(ZelvoNAMAudioProcessorEditor::create(processor)));
            if (!waitUntilScanned(*editor))
                throw std::runtime_error("the selectors did not finish scanning the sample library");
            // The selectors' first files count as a change; the guide shows the default unchanged.
            processor.getPresetsLibrary().setModified(false);
            // The secondary windows too while the editor lives: its look and feel is every window's.
            drawEditor(pictures, *editor);
            drawLibraryFolders(pictures);
            drawAudioSettings(pictures);
        }
        // Runs after the scope, once every add has appended its line.
        pictures.writeSizes();
        home.deleteRecursively();
    } catch (const std::exception& error) {
        std::cerr << "vantrel-guide-pictures: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
