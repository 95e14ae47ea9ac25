/*
 * Lays out the amp panel at a fixed 1200 × 500: six knobs and three switches bound to the
 * processor's parameter tree, a bypass switch bound to its bypass, two file selectors, two level
 * meters, icons and a library-folders button. File choices go through request(), which clears the
 * row's message, marks the preset modified and hands the path to the processor. Outcomes come back
 * through the refresh methods, which compare the processor's state with what is shown and change
 * only what differs. MIDI learning opens from each control's popup menu. It outlines the learning
 * control and is cancelled by Escape or a plain click on that control.
 */
#include "ui/editor/main_component.h"

#include "processor/parameter_table.h"
#include "ui/editor/library_roots.h"
#include "ui/editor/midi_learn_menu.h"
#include "ui/look/theme.h"
#include "vantrel_resources.h"

namespace {

// The panel size given to setSize() in the constructor.
constexpr int panelWidth = 1200;
constexpr int panelHeight = 500;
constexpr int knobRowY = 136;
constexpr int knobSize = 128;
constexpr int switchSize = 64;
constexpr int selectorRowHeight = 30;
// Room left of the selectors for the library button and the icons.
constexpr int selectorLeftMargin = 466;
constexpr int selectorCentreOffset = 400;
// Rows are measured up from the bottom: at height 500 the model row centre is at 350 and the
// cabinet row at 440.
constexpr int modelRowFromBottom = 150;
constexpr int irRowFromBottom = 60;
constexpr int iconsRightEdge = 392;
constexpr int libraryButtonCentreX = 100;
// The bypass switch sits in the cabinet row between the library button and the icons, its
// caption under it.
constexpr int bypassCentreX = 220;
constexpr int captionHeight = 18;
constexpr float captionFontHeight = 13.0f;
constexpr float learningOutlineThickness = 3.0f;
constexpr float selectorMenuScale = 1.25f;
// The load message lies in the gap under its selector, as wide as the selector.
constexpr int messageGap = 1;
constexpr int messageHeight = 20;
constexpr const char* factorySectionName = "Factory";
constexpr int bubbleDistance = 12;

// Knob centres along the row.
constexpr int inputX = 212, thresholdX = 410, bassX = 608, middleX = 740, trebleX = 872, outputX = 1070;
// The level meters at the two ends of the control plate, outside the input and output knobs.
constexpr int meterWidth = 44, meterHeight = 190;
// Meter centres on x, sharing the knob row's centre on y.
constexpr int inputMeterX = 43, outputMeterX = 1157;

// Example: centredOn(128, 128, 212, 136) gives a box at x 148, y 72.
juce::Rectangle<int> centredOn(int width, int height, int centreX, int centreY)
{
    return juce::Rectangle<int>(width, height).withCentre({centreX, centreY});
}

}  // namespace

MainComponent::MainComponent(ZelvoNAMAudioProcessor& processorToUse)
    : processor(processorToUse),
      inputAttachment(*processor.getParameterTree(), ParameterIds::input, inputKnob),
      outputAttachment(*processor.getParameterTree(), ParameterIds::output, outputKnob),
      thresholdAttachment(*processor.getParameterTree(), ParameterIds::threshold, thresholdKnob),
      bassAttachment(*processor.getParameterTree(), ParameterIds::bass, bassKnob),
      middleAttachment(*processor.getParameterTree(), ParameterIds::middle, middleKnob),
      trebleAttachment(*processor.getParameterTree(), ParameterIds::treble, trebleKnob),
      noiseGateAttachment(*processor.getParameterTree(), ParameterIds::noiseGateActive, noiseGateSwitch.getSwitch()),
      toneAttachment(*processor.getParameterTree(), ParameterIds::eqActive, toneSwitch.getSwitch()),
      irAttachment(*processor.getParameterTree(), ParameterIds::irActive, irSwitch.getSwitch()),
      bypassAttachment(processor.getBypass(), bypassSwitch.getSwitch())
{
    const auto backgroundImage =
        juce::ImageCache::getFromMemory(VantrelResources::background_jpg, VantrelResources::background_jpgSize);
    background.setImage(backgroundImage);
    // The background takes its image's own size, not the panel's.
    background.setBounds(backgroundImage.getBounds());
    addAndMakeVisible(background);

    const auto knobImage =
        juce::ImageCache::getFromMemory(VantrelResources::knob128_png, VantrelResources::knob128_pngSize);
    // The input, output and threshold knobs show " dB" with a space and the three tone knobs "dB"
    // without one.
    const std::pair<ZelvoUI::RotaryKnobSlider*, const char*> knobs[] = {
        {&inputKnob, " dB"}, {&outputKnob, " dB"}, {&thresholdKnob, " dB"},
        {&bassKnob, "dB"},   {&middleKnob, "dB"},  {&trebleKnob, "dB"},
    };
    for (auto [knob, suffix] : knobs) {
        knob->setKnobImage(knobImage);
        knob->setTextValueSuffix(suffix);
        addAndMakeVisible(knob);
    }

    const auto switchImage =
        juce::ImageCache::getFromMemory(VantrelResources::switch_png, VantrelResources::switch_pngSize);
    for (auto* container : {&noiseGateSwitch, &toneSwitch, &irSwitch, &bypassSwitch}) {
        container->setSwitchImage(switchImage, 2, 0, 1);
        addAndMakeVisible(container);
    }
    // The caption lets clicks through to whatever lies under it.
    bypassCaption.setFont(juce::Font(captionFontHeight, juce::Font::bold));
    bypassCaption.setColour(juce::Label::textColourId, ZelvoUI::Theme::get().dimTextColour);
    bypassCaption.setJustificationType(juce::Justification::centred);
    bypassCaption.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(bypassCaption);

    const auto iconStrip =
        juce::ImageCache::getFromMemory(VantrelResources::ampicons_png, VantrelResources::ampicons_pngSize);
    // The strip holds two icons stacked: the top half is the amp and the bottom half the cabinet.
    const int iconHeight = iconStrip.getHeight() / 2;
    ampIcon.setImage(iconStrip.getClippedImage({0, 0, iconStrip.getWidth(), iconHeight}),
                     juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize);
    cabinetIcon.setImage(iconStrip.getClippedImage({0, iconHeight, iconStrip.getWidth(), iconHeight}),
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize);
    addAndMakeVisible(ampIcon);
    addAndMakeVisible(cabinetIcon);
    addAndMakeVisible(modelAssetSelector);
    addAndMakeVisible(irAssetSelector);

    modelAssetSelector.setMenuScale(selectorMenuScale);
    irAssetSelector.setMenuScale(selectorMenuScale);

    auto& settings = *processor.getSettings();
    const auto& factory = processor.getFactoryContent();
    // The factory section is offered only when factory content exists.
    if (factory.exists()) {
        modelAssetSelector.setFactorySection(factorySectionName, factory.getModelsFolder());
        irAssetSelector.setFactorySection(factorySectionName, factory.getCabinetsFolder());
    }
    modelAssetSelector.onAssetSelected = [this](const juce::File& file) { request(AssetKind::model, file); };
    // Reading the roots also stores an empty entry for a missing key. The selector starts on the
    // file the processor was asked to load.
    modelAssetSelector.setLibrary(ZelvoUI::LibraryRoots::read(settings, ZelvoUI::LibraryRoots::modelKey), "*.nam",
                                  juce::File(processor.getRequestedModelPath()));
    irAssetSelector.onAssetSelected = [this](const juce::File& file) { request(AssetKind::cabinet, file); };
    irAssetSelector.setLibrary(ZelvoUI::LibraryRoots::read(settings, ZelvoUI::LibraryRoots::impulseResponseKey),
                               "*.wav", juce::File(processor.getRequestedIRPath()));
    addChildComponent(modelMessage);
    addChildComponent(irMessage);

    libraryFoldersButton.setImage(
        juce::ImageCache::getFromMemory(VantrelResources::settings_icon_png, VantrelResources::settings_icon_pngSize),
        juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize);
    libraryFoldersButton.setTooltip("Library folders...");
    libraryFoldersButton.onClick = [this] {
        if (onShowLibraryFolders)
            onShowLibraryFolders();
    };
    // The selectors get a copy of the button's handler; that handler reads onShowLibraryFolders at
    // click time, so it may be set after construction.
    for (auto* selector : {&modelAssetSelector, &irAssetSelector})
        selector->onShowLibraryFolders = libraryFoldersButton.onClick;
    addAndMakeVisible(libraryFoldersButton);
    addAndMakeVisible(inputMeter);
    addAndMakeVisible(outputMeter);

    // Ids let tests, and the guide's pictures, find each control in the component tree.
    const std::pair<juce::Component*, const char*> ids[] = {
        {&inputKnob, ParameterIds::input},
        {&outputKnob, ParameterIds::output},
        {&thresholdKnob, ParameterIds::threshold},
        {&bassKnob, ParameterIds::bass},
        {&middleKnob, ParameterIds::middle},
        {&trebleKnob, ParameterIds::treble},
        {&noiseGateSwitch, ParameterIds::noiseGateActive},
        {&toneSwitch, ParameterIds::eqActive},
        {&irSwitch, ParameterIds::irActive},
        {&bypassSwitch, MidiTargets::bypassParameterId},
        {&modelAssetSelector, "modelSelector"},
        {&irAssetSelector, "irSelector"},
        {&libraryFoldersButton, "libraryFolders"},
        {&inputMeter, "inputMeter"},
        {&outputMeter, "outputMeter"},
    };
    for (auto [component, id] : ids)
        component->setComponentID(id);

    // Bubbles sit 12 px below each control.
    for (auto* knob : {&inputKnob, &outputKnob, &thresholdKnob, &bassKnob, &middleKnob, &trebleKnob})
        knob->getBubbleHandler().setBubblePlacement(ZelvoUI::PopupBubbleHandler::below, bubbleDistance);
    for (auto* container : {&noiseGateSwitch, &toneSwitch, &irSwitch, &bypassSwitch}) {
        auto& button = container->getSwitch();
        button.getBubbleHandler().setBubblePlacement(ZelvoUI::PopupBubbleHandler::below, bubbleDistance);
        // Each switch's bubble shows "On" or "Off" after a click; calling it once sets the text to
        // match the initial state.
        button.onClick = [&button] { button.setBubbleText(button.getToggleState() ? "On" : "Off"); };
        button.onClick();
    }
    bypassSwitch.getSwitch().setTooltip("Bypass: the guitar straight through");

    // Must follow the ids above, since controlFor() finds the controls by component id.
    setUpMidiLearning();
    // Setting the size runs resized(), which places every child.
    setSize(panelWidth, panelHeight);
}

MainComponent::~MainComponent() = default;

void MainComponent::setShowBubbles(bool show)
{
    // Covers the six knobs and the gate, tone and cabinet switches; the bypass switch's handler is
    // not changed here.
    for (auto* knob : {&inputKnob, &thresholdKnob, &bassKnob, &middleKnob, &trebleKnob, &outputKnob})
        knob->getBubbleHandler().setShowBubbles(show);
    for (auto* container : {&noiseGateSwitch, &toneSwitch, &irSwitch})
        container->getSwitch().getBubbleHandler().setShowBubbles(show);
}

void MainComponent::setLibraryRoots(const juce::Array<juce::File>& namRoots, const juce::Array<juce::File>& irRoots)
{
    // Unlike the constructor, no current file is passed.
    modelAssetSelector.setLibrary(namRoots, "*.nam", {});
    irAssetSelector.setLibrary(irRoots, "*.wav", {});
}

void MainComponent::request(AssetKind kind, const juce::File& file)
{
    // Clears the row's message.
    showMessage(kind, {});
    // Forgotten, so that the same failure again shows again.
    auto& shown = kind == AssetKind::model ? shownModelResult : shownIRResult;
    shown = LoadResult();
    // The preset is marked modified before the load starts, so a failed load still counts.
    processor.getPresetsLibrary().setModified(true);
    if (kind == AssetKind::model)
        processor.setRequestedModelFile(file.getFullPathName());
    else
        processor.setRequestedIRFile(file.getFullPathName());
}

void MainComponent::loadFile(AssetKind kind, const juce::File& file)
{
    const bool isModel = kind == AssetKind::model;
    // Checks run in order: a folder, then a .nam file on the cabinet row, then the extension.
    // "amp.nam" on the cabinet row gets the amp-model message, not the extension one.
    if (file.isDirectory()) {
        showMessage(kind, file.getFileName() + " is a folder: drop it on the library folders button to add it.");
        return;
    }
    if (!isModel && file.hasFileExtension("nam")) {
        showMessage(kind, file.getFileName() + " is an amp model, not a cabinet: load it as the amp.");
        return;
    }
    // The model row accepts .nam or .wav and the cabinet row only .wav.
    if (!file.hasFileExtension(isModel ? "nam;wav" : "wav")) {
        showMessage(kind, file.getFileName() + (isModel ? " is not a model: amp models are .nam files (or .wav)."
                                                        : " is not a cabinet: cabinets are .wav files."));
        return;
    }
    request(kind, file);
    (isModel ? modelAssetSelector : irAssetSelector).setCurrentFile(file);
}

MainComponent::AssetKind MainComponent::kindAt(juce::Point<int> position) const
{
    // The rows split halfway between the selector centres: with centres at 350 and 440, y 395 or
    // below it is the cabinet row.
    const int boundary = (modelAssetSelector.getBounds().getCentreY() + irAssetSelector.getBounds().getCentreY()) / 2;
    return position.y >= boundary ? AssetKind::cabinet : AssetKind::model;
}

void MainComponent::showMessage(AssetKind kind, const juce::String& text)
{
    (kind == AssetKind::model ? modelMessage : irMessage).setMessage(text);
}

void MainComponent::refreshLoadResults()
{
    refreshLoadResult(AssetKind::model, {processor.getFailedModelPath(), processor.getModelError()});
    refreshLoadResult(AssetKind::cabinet, {processor.getFailedIRPath(), processor.getIRError()});

    const auto loadedModel = processor.getLoadedModelPath();
    // The tooltip is cleared first, so a stale description never outlasts a change. It is filled
    // later through the reader's callback, and an empty path leaves it empty.
    if (loadedModel != describedModelPath) {
        describedModelPath = loadedModel;
        modelAssetSelector.setCurrentFileTooltip({});
        if (loadedModel.isNotEmpty())
            metadataReader.read(juce::File(loadedModel), [this](const juce::String& description) {
                modelAssetSelector.setCurrentFileTooltip(description);
            });
    }
}

void MainComponent::refreshMeters()
{
    // Each meter shows its reading's level and clip state.
    for (auto [meter, reading] : {std::pair {&inputMeter, &processor.getInputMeter()},
                                  std::pair {&outputMeter, &processor.getOutputMeter()}})
        meter->setReading(reading->getLevel(), reading->isClipping());
}

void MainComponent::refreshLoadResult(AssetKind kind, const LoadResult& now)
{
    auto& shown = kind == AssetKind::model ? shownModelResult : shownIRResult;
    // An unchanged result does nothing, so repeated calls don't rewrite the message.
    if (now.failedPath == shown.failedPath && now.error == shown.error)
        return;
    shown = now;
    // An empty failed path means no failure to report, so the message is cleared.
    if (now.failedPath.isEmpty()) {
        showMessage(kind, {});  // a new request, from a preset say
        return;
    }
    // The name alone is enough where the loader's words repeat the whole path.
    const auto name = juce::File(now.failedPath).getFileName();
    // Example: path "/a/x.nam" with error "Cannot open /a/x.nam" shows "Could not load x.nam:
    // Cannot open x.nam".
    showMessage(kind, "Could not load " + name + ": " + now.error.replace(now.failedPath, name));
    // The file that failed is not what plays: show what does.
    const auto playing = kind == AssetKind::model ? processor.getRequestedModelPath() : processor.getRequestedIRPath();
    (kind == AssetKind::model ? modelAssetSelector : irAssetSelector).setCurrentFile(juce::File(playing));
}

void MainComponent::paint(juce::Graphics& g)
{
    // Dark fill for any area the background image leaves uncovered.
    g.fillAll(juce::Colour(0xff222222));
}

void MainComponent::resized()
{
    const std::pair<ZelvoUI::RotaryKnobSlider*, int> knobs[] = {
        {&inputKnob, inputX},   {&thresholdKnob, thresholdX}, {&bassKnob, bassX},
        {&middleKnob, middleX}, {&trebleKnob, trebleX},       {&outputKnob, outputX},
    };
    for (auto [knob, x] : knobs)
        knob->setBounds(centredOn(knobSize, knobSize, x, knobRowY));

    // Each switch sits halfway between the knobs it separates.
    noiseGateSwitch.setBounds(centredOn(switchSize, switchSize, (inputX + thresholdX) / 2, knobRowY));
    // At the fixed centres, gate is at 311, tone at 509 and cabinet at 971.
    toneSwitch.setBounds(centredOn(switchSize, switchSize, (thresholdX + bassX) / 2, knobRowY));
    irSwitch.setBounds(centredOn(switchSize, switchSize, (trebleX + outputX) / 2, knobRowY));
    inputMeter.setBounds(centredOn(meterWidth, meterHeight, inputMeterX, knobRowY));
    outputMeter.setBounds(centredOn(meterWidth, meterHeight, outputMeterX, knobRowY));

    const int selectorWidth = getWidth() - selectorLeftMargin;
    // At width 1200 the selectors are 734 wide and centred at 767, spanning 400 to 1134.
    const int selectorX = selectorWidth / 2 + selectorCentreOffset;
    const int modelRowY = getHeight() - modelRowFromBottom, irRowY = getHeight() - irRowFromBottom;
    for (auto* selector : {&modelAssetSelector, &irAssetSelector}) {
        // The row height decides the selector's height, so it is set after the width.
        selector->setSize(selectorWidth, selectorRowHeight);
        selector->setRowHeight(selectorRowHeight);
    }
    modelAssetSelector.setCentrePosition(selectorX, modelRowY);
    irAssetSelector.setCentrePosition(selectorX, irRowY);
    // Each message lies 1 px under its selector, as wide as it and 20 high.
    for (auto [message, selector] : {std::pair {&modelMessage, &modelAssetSelector}, {&irMessage, &irAssetSelector}})
        message->setBounds(selector->getX(), selector->getBottom() + messageGap, selector->getWidth(), messageHeight);

    // Icons and the library button grow by the same even margin, so their images sit alike.
    const auto iconImageSize = ampIcon.getImage().getBounds();
    // Halving then doubling rounds down to an even number: a height of 30 with a 21 px image gives
    // 9, then 4, then a margin of 8.
    const int margin = (modelAssetSelector.getHeight() - iconImageSize.getHeight()) / 2 * 2;
    const int iconWidth = iconImageSize.getWidth() + margin, iconHeight = iconImageSize.getHeight() + margin;
    // Centring at this x puts the icons' right edges at 392.
    const int iconX = iconsRightEdge - iconWidth / 2;
    ampIcon.setBounds(centredOn(iconWidth, iconHeight, iconX, modelRowY));
    cabinetIcon.setBounds(centredOn(iconWidth, iconHeight, iconX, irRowY));

    // The settings image is fetched again just to size the button with the same margin.
    const auto buttonImageSize =
        juce::ImageCache::getFromMemory(VantrelResources::settings_icon_png, VantrelResources::settings_icon_pngSize)
            .getBounds();
    libraryFoldersButton.setBounds(centredOn(buttonImageSize.getWidth() + margin, buttonImageSize.getHeight() + margin,
                                             libraryButtonCentreX, irRowY));
    // The bypass switch sits in the cabinet row, with its caption directly under it at the
    // switch's width.
    bypassSwitch.setBounds(centredOn(switchSize, switchSize, bypassCentreX, irRowY));
    bypassCaption.setBounds(bypassSwitch.getX(), bypassSwitch.getBottom(), switchSize, captionHeight);
}

void MainComponent::setUpMidiLearning()
{
    // Keyboard focus lets Escape reach keyPressed() while learning.
    setWantsKeyboardFocus(true);
    // Clicks on the controls reach the panel too, so that one on the learning control cancels.
    addMouseListener(this, true);
    // Each target from 0 to bypass is looked up by id. Knobs and switch containers get the learn
    // menu on popup click, and anything else, including a missing control, is skipped.
    for (int target = 0; target <= MidiTargets::bypass; ++target) {
        auto* control = controlFor(target);
        const auto showMenu = [this, target, control] {
            showMidiMenu(ZelvoUI::MidiLearnMenu::create(processor.getMidiControl(), target), *control);
        };
        if (auto* knob = dynamic_cast<ZelvoUI::RotaryKnobSlider*>(control))
            knob->onPopupMenuClick = showMenu;
        else if (auto* container = dynamic_cast<ZelvoUI::ToggleSwitchButtonContainer*>(control))
            container->getSwitch().onPopupMenuClick = showMenu;
    }
}

juce::Component* MainComponent::controlFor(int target)
{
    // Any target outside the range yields null, so callers can pass whatever the MIDI control
    // reports.
    if (target < 0 || target > MidiTargets::bypass)
        return nullptr;
    return findChildWithID(MidiTargets::definitionOf(target).id);
}

void MainComponent::refreshMidiLearning()
{
    const int learning = processor.getMidiControl().getLearningTarget();
    if (learning == shownLearningTarget)
        return;
    shownLearningTarget = learning;
    // Focus is taken when learning starts, so Escape can cancel it. The repaint draws or erases
    // the outline.
    if (learning != MidiBindings::none && isShowing())
        grabKeyboardFocus();
    repaint();
}

void MainComponent::paintOverChildren(juce::Graphics& g)
{
    if (const auto* control = controlFor(shownLearningTarget)) {
        g.setColour(ZelvoUI::Theme::get().accentColour);
        // Inset by half the stroke so the 3 px line stays inside the control, with corners of
        // radius 6.
        g.drawRoundedRectangle(control->getBounds().toFloat().reduced(learningOutlineThickness / 2.0f),
                               2.0f * learningOutlineThickness, learningOutlineThickness);
    }
}

bool MainComponent::keyPressed(const juce::KeyPress& key)
{
    // Other keys, and Escape when nothing is learning, return false so they pass on.
    if (key != juce::KeyPress::escapeKey || processor.getMidiControl().getLearningTarget() == MidiBindings::none)
        return false;
    processor.getMidiControl().cancelLearning();
    refreshMidiLearning();
    return true;
}

void MainComponent::mouseDown(const juce::MouseEvent& event)
{
    auto& control = processor.getMidiControl();
    auto* learningControl = controlFor(control.getLearningTarget());
    // A popup-menu click is ignored so the learn menu can still open. Only a click on the learning
    // control or its descendants cancels.
    if (learningControl != nullptr && !event.mods.isPopupMenu() &&
        (event.eventComponent == learningControl || learningControl->isParentOf(event.eventComponent))) {
        control.cancelLearning();
        refreshMidiLearning();
    }
}
