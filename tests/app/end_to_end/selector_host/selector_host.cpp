// A test program: the real plug-in holder (audio device, processor, stored state) with one
// asset selector in a plain window, wired as the main panel wires its model selector: a choice
// marks the preset modified and requests the model. The library roots come from the settings
// file's "namLibraryRoots", one folder per line. Closing the window saves the state and quits.
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/custom_standalone_plugin_holder.h"
#include "processor/zelvo_nam_audio_processor.h"
#include "ui/asset_selector.h"
#include "ui/main_look_and_feel.h"

namespace {

juce::Array<juce::File> storedRoots(juce::PropertySet& settings, const juce::String& key)
{
    juce::Array<juce::File> roots;
    for (const auto& line : juce::StringArray::fromLines(settings.getValue(key)))
        if (line.isNotEmpty())
            roots.add(juce::File(line));
    return roots;
}

// The selector at the main panel's size, at the window's top-left corner.
class SelectorWindow : public juce::Component {
public:
    explicit SelectorWindow(ZelvoNAMAudioProcessor& processor)
    {
        setLookAndFeel(&lookAndFeel);
        selector.setSize(734, 30);
        selector.setRowHeight(30);
        selector.onAssetSelected = [&processor](const juce::File& file) {
            processor.getPresetsLibrary().setModified(true);
            processor.setRequestedModelFile(file.getFullPathName());
        };
        selector.setLibrary(storedRoots(*processor.getSettings(), "namLibraryRoots"), "*.nam",
                            juce::File(processor.getLoadedModelPath()));
        addAndMakeVisible(selector);
        setSize(selector.getWidth(), selector.getHeight());
        setOpaque(true);
        addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasCloseButton);
        setTopLeftPosition(100, 100);
        setVisible(true);
    }
    ~SelectorWindow() override { setLookAndFeel(nullptr); }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff222222)); }
    void userTriedToCloseWindow() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

private:
    ZelvoUI::MainLookAndFeel lookAndFeel;
    AssetSelector selector;
};

class SelectorHostApplication : public juce::JUCEApplication {
public:
    const juce::String getApplicationName() override { return "VantrelSelectorHost"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        holder = std::make_unique<CustomStandalonePluginHolder>(nullptr, false);
        window = std::make_unique<SelectorWindow>(dynamic_cast<ZelvoNAMAudioProcessor&>(*holder->getProcessor()));
    }

    void shutdown() override
    {
        window = nullptr;
        holder = nullptr;
    }

    void systemRequestedQuit() override
    {
        holder->savePluginState();
        quit();
    }

private:
    std::unique_ptr<CustomStandalonePluginHolder> holder;
    std::unique_ptr<SelectorWindow> window;
};

}  // namespace

START_JUCE_APPLICATION(SelectorHostApplication)
