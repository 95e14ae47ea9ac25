#include "ui/editor/plugin_factory.h"

#include "ui/editor/zelvo_nam_audio_processor_editor.h"

// Sets the editor factory first, so the new processor can make the product editor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    ZelvoNAMAudioProcessor::setEditorFactory(&ZelvoNAMAudioProcessorEditor::create);
    return new ZelvoNAMAudioProcessor();
}
