// MIDI control through the processor: program changes choose presets in the menu's order,
// learned controllers move knobs over their range and switches at 64, the fixed actions, what
// is ignored, bindings kept across a restart, and no allocation on the audio thread.
#include <gtest/gtest.h>

#include <functional>

#include "processor/midi_targets.h"
#include "processor/zelvo_nam_audio_processor.h"
#include "tests/processor/isolated_settings_folder.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/message_loop.h"

namespace {

constexpr int blockSize = 64;

juce::MidiMessage controller(int number, int value, int channel = 1)
{
    return juce::MidiMessage::controllerEvent(channel, number, value);
}

juce::MidiMessage programChange(int number)
{
    return juce::MidiMessage::programChange(1, number);
}

struct MidiFixture : ::testing::Test {
    vantrel::test::IsolatedSettingsFolder settingsFolder;
    juce::ScopedJuceInitialiser_GUI juce;
    // The processor is held by pointer so the restart test can destroy it and build a fresh one
    // over the same settings folder.
    std::unique_ptr<ZelvoNAMAudioProcessor> processor = std::make_unique<ZelvoNAMAudioProcessor>();
    juce::AudioBuffer<float> block {2, blockSize};

    MidiFixture() { processor->prepareToPlay(48000.0, blockSize); }

    MidiControl& control() { return processor->getMidiControl(); }
    PresetsLibrary& presets() { return processor->getPresetsLibrary(); }

    // One block with these messages, then the message thread's turn.
    void send(std::initializer_list<juce::MidiMessage> messages)
    {
        // Every message sits at sample 0 of a cleared block. performPendingRequests then runs,
        // right here, what the audio thread left for the message thread.
        juce::MidiBuffer midi;
        for (const auto& message : messages)
            midi.addEvent(message, 0);
        block.clear();
        processor->processBlock(block, midi);
        control().performPendingRequests();
    }

    void learn(int target, int controllerNumber)
    {
        // The teaching message carries value 0; the checks after learning show it does not move
        // the knob.
        control().startLearning(target);
        send({controller(controllerNumber, 0)});
    }

    float plainValue(int target)
    {
        // Targets index the processor's parameters directly, except bypass, which is taken from
        // just past the table's parameters. The value is then turned from 0..1 into the
        // parameter's plain range.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(
            processor->getParameters()[target == MidiTargets::bypass ? (int) parameterTable.size() : target]);
        return parameter->convertFrom0to1(parameter->getValue());
    }

    int addUserPreset(const juce::String& name)
    {
        // Saves the current parameters as a user preset and returns its id.
        return presets().addUserPreset(name, processor->getParameterTree()->copyState(), {}).id;
    }
};

constexpr int inputTarget = 0;  // the table's first parameter, a level from -20 to 20 dB
constexpr int noiseGateTarget = 3;

TEST_F(MidiFixture, LearnedControllersMoveKnobsOverTheirRangeAndSwitchesAtSixtyFour)
{
    // Guards that the two indices still name these parameters, since the cases below rely on their
    // ranges.
    ASSERT_STREQ(MidiTargets::definitionOf(inputTarget).id, ParameterIds::input);
    ASSERT_STREQ(MidiTargets::definitionOf(noiseGateTarget).id, ParameterIds::noiseGateActive);
    learn(inputTarget, 7);
    learn(noiseGateTarget, 64);
    // The first controller of a block learns, not one that follows it.
    control().startLearning(MidiTargets::bypass);
    send({controller(65, 0), controller(66, 0)});
    EXPECT_EQ(control().controllerOf(inputTarget), 7);
    // A single binding ends the learning, leaving no target waiting.
    EXPECT_EQ(control().getLearningTarget(), MidiBindings::none);
    // The message that taught the binding does not act on it.
    EXPECT_NEAR(plainValue(inputTarget), 0.0f, 1e-4f);
    // The gate still reads 1 after the teaching value of 0, so it was left untouched too.
    EXPECT_EQ(plainValue(noiseGateTarget), 1.0f);

    const struct {
        int target, controllerNumber, value;
        float expected;
    } cases[] = {
        {inputTarget, 7, 0, -20.0f},
        {inputTarget, 7, 127, 20.0f},
        {inputTarget, 7, 64, 0.2f},  // 64/127 of 40 dB is 0.16 above the bottom's middle, in 0.1 dB steps
        {inputTarget, 7, 32, -9.9f},
        {noiseGateTarget, 64, 63, 0.0f},
        {noiseGateTarget, 64, 64, 1.0f},
        {noiseGateTarget, 64, 127, 1.0f},  // again on: stays on, a latching switch's state
        {noiseGateTarget, 64, 0, 0.0f},
        {MidiTargets::bypass, 65, 127, 1.0f},
        {MidiTargets::bypass, 65, 0, 0.0f},
    };
    // Knob values map 0..127 across -20..20 dB and snap to 0.1 dB steps: 32 gives -20 + 32/127 ×
    // 40 ≈ -9.92, so -9.9, and 127 reaches the top exactly. The channel varies with the value: 127
    // goes out on channel 16 (1 + 127 % 16), while 64 and 0 go out on channel 1.
    for (const auto& c : cases) {
        // Any channel: a foot controller's channel is rarely what a player thinks it is.
        send({controller(c.controllerNumber, c.value, 1 + c.value % 16)});
        EXPECT_NEAR(plainValue(c.target), c.expected, 1e-4f) << "CC " << c.controllerNumber << " = " << c.value;
    }
}

TEST_F(MidiFixture, ProgramChangeChoosesThePresetInTheMenusOrder)
{
    // Lead is added before Clean, yet program 0 picks Clean and program 1 picks Lead: the menu's
    // order, not the order of addition. User presets come first, so with two of them program 2 is
    // the first factory preset.
    const int second = addUserPreset("Lead");
    const int first = addUserPreset("Clean");
    const int defaultPreset = presets().getFactoryList().front().id;
    const int presetCount = (int) (presets().getUserList().size() + presets().getFactoryList().size());

    // Programs at or past the preset count change nothing, so the default chosen by program 2
    // stays current.
    const std::pair<int, int> cases[] = {{1, second}, {0, first}, {2, defaultPreset}, {presetCount, defaultPreset},
                                         {127, defaultPreset}};
    for (const auto& [program, expectedId] : cases) {
        send({programChange(program)});
        EXPECT_EQ(presets().getCurrentPresetId(), expectedId) << "program " << program;
    }

    // The program's JACK port delivers through the queue into the next block.
    const std::uint8_t change[] = {0xc3, 1};
    // push reports whether the queue took the message. The empty block that follows drains it,
    // landing on the same preset program 1 chose.
    ASSERT_TRUE(control().getQueue().push(change, 2));
    send({});
    EXPECT_EQ(presets().getCurrentPresetId(), second);
}

TEST_F(MidiFixture, WithNobodyToAskAModifiedPresetStaysWhenTheUserWantsToBeAsked)
{
    const int lead = addUserPreset("Lead");
    addUserPreset("Clean");
    presets().loadPreset(lead, true);
    presets().setModified(true);
    processor->getSettings()->setValue(PresetsLibrary::askBeforeLeavingKey, true);
    // Lead is loaded and marked modified, and the setting asks before leaving it, so program 0 has
    // nobody to ask and is dropped.
    send({programChange(0)});
    EXPECT_EQ(presets().getCurrentPresetId(), lead);

    // An editor's mover decides instead: here it answers "discard changes".
    control().setPresetMover([](MidiControl::PresetMove move) { move(); });
    // The mover receives the move as a callable; calling it at once lets program 0 go ahead.
    send({programChange(0)});
    EXPECT_NE(presets().getCurrentPresetId(), lead);
}

TEST_F(MidiFixture, FixedActionsStepPresetsSwitchStatesAndTheTuner)
{
    addUserPreset("Clean");
    addUserPreset("Lead");
    // The test starts from the first user preset, so one step forward lands on Lead and one step
    // back returns to Clean.
    presets().loadPreset(presets().getUserList().front().id, true);
    learn(MidiTargets::nextPreset, 20);
    learn(MidiTargets::previousPreset, 21);
    learn(MidiTargets::abState, 22);
    const auto currentName = [this] { return presets().currentPreset().name; };

    send({controller(20, 127)});
    EXPECT_EQ(currentName(), "Lead");
    send({controller(20, 0)});  // a momentary switch's release does nothing
    EXPECT_EQ(currentName(), "Lead");
    send({controller(21, 127)});
    EXPECT_EQ(currentName(), "Clean");

    // The A/B control follows the value, with 127 selecting slot B and 0 slot A, whereas the
    // preset steps ignore a release of 0.
    send({controller(22, 127)});
    EXPECT_EQ(presets().getCurrentSlot(), PresetsLibrary::slotB);
    send({controller(22, 0)});
    EXPECT_EQ(presets().getCurrentSlot(), PresetsLibrary::slotA);

    // The tuner opens and closes on the audio thread itself: its state is an atomic.
    learn(MidiTargets::tuner, 23);
    // This block goes through processBlock alone, without performPendingRequests, yet the tuner is
    // active straight after it.
    juce::MidiBuffer open;
    open.addEvent(controller(23, 100), 0);
    processor->processBlock(block, open);
    EXPECT_TRUE(processor->isTunerActive());
    send({controller(23, 10)});
    EXPECT_FALSE(processor->isTunerActive());
}

TEST_F(MidiFixture, UnboundCancelledForgottenAndOtherMessagesChangeNothing)
{
    // The cases run one after another on the same processor, each compared with the state taken
    // before the first, so no case may leave any trace.
    learn(inputTarget, 7);
    const struct {
        const char* what;
        std::function<void(MidiFixture&)> before;
        std::vector<juce::MidiMessage> messages;
    } cases[] = {
        {"an unbound controller", {}, {controller(8, 127)}},
        {"a program past the last preset", {}, {programChange(99)}},
        {"notes, bends, pressure and clock",
         {},
         {juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), juce::MidiMessage::pitchWheel(1, 0),
          juce::MidiMessage::channelPressureChange(1, 90), juce::MidiMessage::midiClock()}},
        {"a learning cancelled before the controller came",
         [](MidiFixture& f) {
             // Learning is cancelled before any controller arrives, so controller 9 must not bind
             // the noise gate, as checked below.
             f.control().startLearning(noiseGateTarget);
             f.control().cancelLearning();
         },
         {controller(9, 0), controller(9, 127)}},
        {"a forgotten binding", [](MidiFixture& f) { f.control().forget(inputTarget); }, {controller(7, 127)}},
    };
    const auto before = processor->getParameterTree()->copyState().toXmlString();
    const int presetBefore = presets().getCurrentPresetId();
    for (const auto& c : cases) {
        if (c.before)
            c.before(*this);
        juce::MidiBuffer midi;
        for (const auto& message : c.messages)
            midi.addEvent(message, 0);
        processor->processBlock(block, midi);
        control().performPendingRequests();
        EXPECT_EQ(processor->getParameterTree()->copyState().toXmlString(), before) << c.what;
        EXPECT_EQ(presets().getCurrentPresetId(), presetBefore) << c.what;
        EXPECT_EQ(control().controllerOf(noiseGateTarget), MidiBindings::none) << c.what;
        // The processor empties the buffer it is given, so no MIDI is passed on to the host.
        EXPECT_TRUE(midi.isEmpty()) << c.what << ": MIDI passed on";
    }
}

TEST_F(MidiFixture, HandlingMidiOnTheAudioThreadAllocatesNothing)
{
    VANTREL_SKIP_WITHOUT_ALLOCATION_COUNTING();
    learn(inputTarget, 7);
    learn(noiseGateTarget, 64);
    learn(MidiTargets::nextPreset, 20);
    learn(MidiTargets::tuner, 21);
    std::vector<juce::MidiBuffer> blocks;
    // Values 0, 9, ..., 126 make fifteen blocks, all built before counting begins so their own
    // allocations are not counted.
    for (int value = 0; value < 128; value += 9) {
        juce::MidiBuffer messages;
        messages.addEvent(controller(7, value), 0);
        messages.addEvent(controller(64, value), 1);
        messages.addEvent(controller(20, value), 2);
        messages.addEvent(controller(21, value), 2);
        messages.addEvent(programChange(value), 3);
        blocks.push_back(messages);
    }
    const std::uint8_t queued[] = {0xb0, 7, 100};

    vantrel::test::AllocationCounter counter;
    for (auto& messages : blocks) {
        // One message is queued per block inside the counted loop, so pushing must not allocate
        // either.
        control().getQueue().push(queued, 3);
        processor->processBlock(block, messages);
    }
    EXPECT_EQ(counter.count(), 0u);
    // The queued 100 gives -20 + 100/127 × 40 ≈ 11.5 dB, not the 19.7 dB that the last block's own
    // value of 126 would have set.
    EXPECT_EQ(counter.freeCount(), 0u);
    // The queue drains after the block's own MIDI: its 100 of 127 is the last word.
    EXPECT_NEAR(plainValue(inputTarget), 11.5f, 1e-4f);
}

TEST_F(MidiFixture, BindingsSurviveARestartThroughTheSettingsFile)
{
    learn(inputTarget, 7);
    learn(MidiTargets::abState, 80);
    learn(MidiTargets::nextPreset, 81);
    // Forgotten before the restart, so it must come back unbound.
    control().forget(MidiTargets::nextPreset);
    processor.reset();  // the last processor saves the settings store and closes it

    const auto saved = settingsFolder.settingsFile().loadFileAsString();
    // The settings file on disk carries the bindings under their key.
    EXPECT_TRUE(saved.contains(MidiBindings::settingsKey)) << saved;

    // A new processor over the same settings folder reads the bindings back.
    processor = std::make_unique<ZelvoNAMAudioProcessor>();
    EXPECT_EQ(control().controllerOf(inputTarget), 7);
    EXPECT_EQ(control().controllerOf(MidiTargets::abState), 80);
    EXPECT_EQ(control().controllerOf(MidiTargets::nextPreset), MidiBindings::none);
}

TEST_F(MidiFixture, BindingsLearnedInOneInstanceReachTheOthersInTheProcess)
{
    ZelvoNAMAudioProcessor other;  // a second plug-in instance in the same host
    learn(inputTarget, 7);
    // Before it has heard of that binding, the other forgets one: the first's binding stays.
    other.getMidiControl().forget(MidiTargets::abState);
    // The other instance's forget must leave the first instance's input=7 in the shared settings
    // value.
    EXPECT_TRUE(processor->getSettings()->getValue(MidiBindings::settingsKey).contains("input=7"));
    // The other instance picks up the binding once its message loop runs, so the loop is run until
    // it does, with a limit of 5000.
    ASSERT_TRUE(vantrel::test::runMessageLoopUntil(
        [&] { return other.getMidiControl().controllerOf(inputTarget) == 7; }, 5000));
    EXPECT_EQ(control().controllerOf(inputTarget), 7);
}

TEST(MidiBindingsFromSettings, SkipUnknownTargetsAndControllersOutOfRange)
{
    juce::PropertySet settings;
    // Lines take the form name=number, one per line.
    settings.setValue(MidiBindings::settingsKey, "input=7\nnoSuchTarget=8\ntreble=128\nbass=-1\nmiddle=x\n"
                                                 "output=99999999999\nabState = 9\n=10\nthreshold");
    MidiBindings bindings;
    bindings.readFrom(settings);
    // input=7 binds controller 7 to target 0, and abState = 9 binds despite the spaces around its
    // equals sign.
    EXPECT_EQ(bindings.targetOf(7), 0);
    EXPECT_EQ(bindings.targetOf(9), MidiTargets::abState);
    // The unknown name's 8, the empty name's 10, and controllers 127 and 0 are all left unbound.
    for (int controllerNumber : {8, 10, 127, 0})
        EXPECT_EQ(bindings.targetOf(controllerNumber), MidiBindings::none) << controllerNumber;
    // Looking up 128, beyond MIDI's 0..127 controllers, gives none rather than failing.
    EXPECT_EQ(bindings.targetOf(128), MidiBindings::none);
}

}  // namespace
