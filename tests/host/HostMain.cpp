// talv-host: loads the TALV plug-in from a built VST3 or LV2 bundle the way a
// DAW does, and either checks what a host sees of it or renders audio through it.
//
//   talv-host check  <bundle>
//   talv-host render <bundle> <output.wav> [input.wav] [id=value ...]
//
// Without an input file, render generates four seconds of a test programme
// (a sine sweep, a chord, noise bursts) at 48 kHz, stereo. Each id=value sets
// a parameter to a plain value in its own range, as its text shows it (a
// switch takes 0 or 1); an unknown ID or a value outside the range is an
// error with exit status 2. An LV2 bundle is loaded by the plug-in URI that
// its manifest.ttl declares.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "support/AudioBuffers.h"

#include <cmath>
#include <iostream>
#include <optional>
#include <regex>

namespace
{
    const char* const parameterIds[] = {
        "intrimKnob", "outtrimKnob", "drymixKnob", "driveKnob", "driveTypeKnob", "lpKnob", "hpKnob",
        "LFFreqKnob", "HFFreqKnob", "LFKnob", "HFKnob", "LMKnob", "HMKnob", "LMQKnob", "HMQKnob",
        "LMFreqKnob", "HMFreqKnob", "ultraButton", "powerButton", "DriveButton", "LPHPButton",
        "HFButton", "LFButton", "HMButton", "LMButton"
    };

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    int failures = 0;

    void check (bool condition, const juce::String& what)
    {
        std::cout << (condition ? "  ok    " : "  FAIL  ") << what << std::endl;
        if (! condition)
            ++failures;
    }

    /** The URI of the plug-in that an LV2 bundle's manifest.ttl declares
        (the subject of "a lv2:Plugin"), or nothing when there is none.
    */
    std::optional<juce::String> declaredLv2Uri (const juce::File& bundle)
    {
        const auto manifest = bundle.getChildFile ("manifest.ttl");

        if (! manifest.existsAsFile())
        {
            std::cerr << "The LV2 bundle has no manifest: " << manifest.getFullPathName() << std::endl;
            return std::nullopt;
        }

        const auto text = manifest.loadFileAsString().toStdString();
        const std::regex plugin (R"(<([^<>\s]+)>\s+a\s+(lv2:Plugin|<http://lv2plug\.in/ns/lv2core#Plugin>)\s*[;.])");
        std::smatch match;

        if (! std::regex_search (text, match, plugin))
        {
            std::cerr << manifest.getFullPathName() << " declares no LV2 plug-in" << std::endl;
            return std::nullopt;
        }

        return juce::String (match[1].str());
    }

    std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormatManager& formats, const juce::String& path)
    {
        for (auto* format : formats.getFormats())
        {
            // An LV2 plug-in is found by its URI once its bundle's folder has
            // been scanned. The scan lists every LV2 plug-in the system has
            // too, so the one to load is the one the bundle's manifest names.
            juce::StringArray identifiers { path };
            if (format->getName() == "LV2" && path.endsWithIgnoreCase (".lv2"))
            {
                const auto uri = declaredLv2Uri (juce::File (path));
                if (! uri.has_value())
                    return {};

                const auto known = format->searchPathsForPlugins (juce::FileSearchPath (juce::File (path).getParentDirectory().getFullPathName()),
                                                                  false, false);
                if (! known.contains (*uri))
                {
                    std::cerr << "The plug-in " << *uri << " that the bundle's manifest declares was not found by the LV2 scan" << std::endl;
                    return {};
                }

                identifiers = { *uri };
            }
            else if (! format->fileMightContainThisPluginType (path))
            {
                continue;
            }

            juce::OwnedArray<juce::PluginDescription> found;
            for (const auto& identifier : identifiers)
                format->findAllTypesForFile (found, identifier);

            for (auto* description : found)
            {
                juce::String error;
                if (auto instance = formats.createPluginInstance (*description, sampleRate, blockSize, error))
                {
                    std::cout << "Loaded " << description->name << " (" << format->getName() << ") from " << path << std::endl;
                    return instance;
                }

                std::cerr << "Could not create the instance: " << error << std::endl;
            }
        }

        return {};
    }

    // Hosts identify parameters by ID; their order and an added bypass differ between
    // formats. A VST3 host sees the number that JUCE's VST3 wrapper derives from the ID.
    juce::HostedAudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
    {
        const auto vst3Id = juce::String ((int) ((juce::uint32) id.hashCode() & 0x7fffffff));

        for (auto* p : plugin.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            {
                const auto hostId = hosted->getParameterID();
                if (hostId == id || hostId == vst3Id || hostId.endsWith (":" + id))
                    return hosted;
            }
        return nullptr;
    }

    void setNormalisedValue (juce::HostedAudioProcessorParameter& p, float normalised)
    {
        p.beginChangeGesture();
        p.setValueNotifyingHost (normalised);
        p.endChangeGesture();
    }

    juce::AudioBuffer<float> testProgramme (int numChannels, double rate, double seconds)
    {
        const auto numSamples = (int) (rate * seconds);
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        juce::Random random (1234);
        double phase = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / rate;
            float sample = 0.0f;

            if (t < 1.5)        // exponential sweep 40 Hz .. 16 kHz
            {
                const auto freq = 40.0 * std::pow (400.0, t / 1.5);
                phase += juce::MathConstants<double>::twoPi * freq / rate;
                sample = 0.4f * (float) std::sin (phase);
            }
            else if (t < 3.0)   // a decaying A minor chord
            {
                const auto env = std::exp (-(t - 1.5) * 2.0);
                for (auto f : { 220.0, 261.63, 329.63, 440.0 })
                    sample += (float) (0.15 * env * std::sin (juce::MathConstants<double>::twoPi * f * t));
            }
            else                // noise bursts
            {
                const auto env = std::exp (-std::fmod (t - 3.0, 0.25) * 20.0);
                sample = (float) env * 0.5f * (random.nextFloat() * 2.0f - 1.0f);
            }

            for (int ch = 0; ch < numChannels; ++ch)
                buffer.setSample (ch, i, sample);
        }

        return buffer;
    }

    // Runs the whole buffer through the plug-in in host-sized blocks, in place.
    void render (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio)
    {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (audio.getNumChannels(), blockSize);

        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const auto n = juce::jmin (blockSize, audio.getNumSamples() - start);
            block.setSize (audio.getNumChannels(), n, false, false, true);
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                block.copyFrom (ch, 0, audio, ch, start, n);

            plugin.processBlock (block, midi);

            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                audio.copyFrom (ch, start, block, ch, 0, n);
        }
    }

    int runCheck (juce::AudioPluginInstance& plugin)
    {
        check (plugin.getName() == "TALV", "reports the name TALV (got " + plugin.getName() + ")");
        check (plugin.getTailLengthSeconds() == 0.0, "tail of 0 seconds");
        check (! plugin.acceptsMidi() && ! plugin.producesMidi(), "no MIDI in or out");

        const auto layout = plugin.getBusesLayout();
        check (layout.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
                   && layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo(),
               "stereo input and output buses");

        int found = 0;
        for (auto* id : parameterIds)
            found += findParameter (plugin, id) != nullptr ? 1 : 0;
        check (found == 25, "all 25 parameters found by ID (" + juce::String (found) + ")");
        if (found != 25)
            for (auto* p : plugin.getParameters())
                if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
                    std::cout << "        host sees parameter " << hosted->getParameterID() << std::endl;

        if (auto* dryMix = findParameter (plugin, "drymixKnob"))
            check (dryMix->getName (100) == "Dry Mix", "drymixKnob is named Dry Mix");

        plugin.prepareToPlay (sampleRate, blockSize);
        auto audio = testProgramme (2, sampleRate, 2.0);
        render (plugin, audio);
        check (talv::test::allFinite (audio), "output is finite");
        check (audio.getMagnitude (0, audio.getNumSamples()) > 0.01f, "output is not silent");

        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        check (saved.getSize() > 0, "state saved (" + juce::String ((int) saved.getSize()) + " bytes)");

        if (auto* drive = findParameter (plugin, "driveKnob"))
        {
            // Move the drive, then restore the saved state: the plug-in's own
            // state must come back to the saved one. (An LV2 host learns of
            // restored values only through the plug-in, so its parameter
            // objects are not compared here.)
            setNormalisedValue (*drive, drive->getValue() < 0.5f ? 0.9f : 0.1f);
            auto moved = testProgramme (2, sampleRate, 0.1);
            render (plugin, moved);

            juce::MemoryBlock changed;
            plugin.getStateInformation (changed);
            check (changed != saved, "a moved drive changes the saved state");

            plugin.setStateInformation (saved.getData(), (int) saved.getSize());
            juce::MemoryBlock restored;
            plugin.getStateInformation (restored);
            check (restored == saved, "restoring the saved state brings it back");
        }

        // The plug-in's own editor, as a host asks for it (needs a display).
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
            check (editor != nullptr && editor->getWidth() > 0 && editor->getHeight() > 0,
                   "the editor opens (" + (editor != nullptr ? juce::String (editor->getWidth()) + "x" + juce::String (editor->getHeight()) : juce::String ("none")) + ")");
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        }

        plugin.releaseResources();
        std::cout << (failures == 0 ? "PASSED" : "FAILED") << std::endl;
        return failures == 0 ? 0 : 1;
    }

    bool isNumber (const juce::String& text)
    {
        const auto trimmed = text.trim();
        return trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789.-+eE") && trimmed.containsAnyOf ("0123456789");
    }

    /** Sets a parameter from "id=value" with a plain value in the parameter's
        own range, converted to the host's normalised value by the plug-in
        itself. The range is read from the texts the plug-in shows at both
        ends; a parameter whose texts are not numbers is a switch and takes 0
        or 1. Returns an error message, or nothing when the value was set.
    */
    std::optional<juce::String> applySetting (juce::AudioPluginInstance& plugin, const juce::String& setting)
    {
        const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto valueText = setting.fromFirstOccurrenceOf ("=", false, false).trim();
        auto* p = findParameter (plugin, id);

        if (p == nullptr)
            return "Unknown parameter ID \"" + id + "\" (the IDs are those of the plug-in's state, e.g. driveKnob)";

        if (! isNumber (valueText))
            return "The value of " + id + " is not a number: \"" + valueText + "\"";

        const auto value = valueText.getDoubleValue();
        const auto lowest = p->getText (0.0f, 64), highest = p->getText (1.0f, 64);

        if (! isNumber (lowest) || ! isNumber (highest))
        {
            if (value != 0.0 && value != 1.0)
                return id + " is a switch (" + lowest + " or " + highest + "): give 0 or 1, not " + valueText;

            setNormalisedValue (*p, (float) value);
        }
        else
        {
            const auto low = juce::jmin (lowest.getDoubleValue(), highest.getDoubleValue());
            const auto high = juce::jmax (lowest.getDoubleValue(), highest.getDoubleValue());

            if (value < low || value > high)
                return id + " = " + valueText + " lies outside its range, " + lowest + " to " + highest;

            setNormalisedValue (*p, p->getValueForText (valueText));
        }

        std::cout << "Set " << id << " (" << p->getName (64) << ") to " << p->getCurrentValueAsText()
                  << " (asked " << valueText << ")" << std::endl;
        return std::nullopt;
    }

    int runRender (juce::AudioPluginInstance& plugin, const juce::StringArray& args)
    {
        const juce::File outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[3]);
        juce::AudioFormatManager audioFormats;
        audioFormats.registerBasicFormats();

        juce::AudioBuffer<float> audio;
        double rate = sampleRate;
        int firstSetting = 4;

        if (args.size() > 4 && ! args[4].contains ("="))
        {
            firstSetting = 5;
            std::unique_ptr<juce::AudioFormatReader> reader (audioFormats.createReaderFor (juce::File::getCurrentWorkingDirectory().getChildFile (args[4])));
            if (reader == nullptr)
            {
                std::cerr << "Cannot read " << args[4] << std::endl;
                return 1;
            }
            rate = reader->sampleRate;
            audio.setSize (2, (int) reader->lengthInSamples);
            reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
        }
        else
        {
            audio = testProgramme (2, rate, 4.0);
        }

        for (int i = firstSetting; i < args.size(); ++i)
        {
            if (const auto error = applySetting (plugin, args[i]))
            {
                std::cerr << *error << std::endl;
                return 2;
            }
        }

        plugin.prepareToPlay (rate, blockSize);
        render (plugin, audio);
        plugin.releaseResources();

        outputFile.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (outputFile),
                                                                              rate, 2, 24, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        {
            std::cerr << "Cannot write " << outputFile.getFullPathName() << std::endl;
            return 1;
        }

        std::cout << "Rendered " << audio.getNumSamples() << " samples at " << rate << " Hz to "
                  << outputFile.getFullPathName() << std::endl;
        return 0;
    }
}

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 0; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.size() < 3 || (args[1] != "check" && args[1] != "render") || (args[1] == "render" && args.size() < 4))
    {
        std::cerr << "usage: talv-host check <bundle>\n"
                     "       talv-host render <bundle> <output.wav> [input.wav] [id=value ...]" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (args[2]).getFullPathName();
    auto plugin = load (formats, bundle);
    if (plugin == nullptr)
    {
        std::cerr << "No TALV plug-in could be loaded from " << bundle << std::endl;
        return 1;
    }

    const auto result = args[1] == "check" ? runCheck (*plugin) : runRender (*plugin, args);
    plugin.reset();
    return result;
}
