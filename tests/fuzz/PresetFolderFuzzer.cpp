// Builds an arbitrary tree of preset files, other files, folders and symbolic
// links (loops, links to links, dangling links, folders named like presets)
// from the fuzzer's bytes, and lists it through the preset box as the editor
// does when it opens. The listing must end, must not crash, and must agree
// with itself: one menu item per listed preset file, ids without repeats, and
// only files with the preset extension inside the preset folder.

#include "FuzzSupport.h"
#include "PluginProcessor.h"
#include "PresetBox.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace
{
    PellumAudioProcessor* processor = nullptr;     // kept until the process exits
    const juce::File* scratch = nullptr;

    /** Reads the fuzzer's bytes one at a time; zeros once they run out. */
    struct ByteReader
    {
        const std::uint8_t* data;
        std::size_t size;
        std::size_t position = 0;

        bool hasMore() const    { return position < size; }
        int next()              { return hasMore() ? data[position++] : 0; }
    };

    juce::String nameFrom (ByteReader& bytes)
    {
        static const char* const stems[] = { "a", "Preset", "preset", ".hidden", "with space", "\xc3\xbc\x62\x65\x72",
                                             "dots.in.name", "UPPER", "x", "tmv", "-", "long name that goes on and on and on and on and on and on" };
        const auto choice = bytes.next();
        return juce::String::fromUTF8 (stems[(size_t) choice % std::size (stems)]) + juce::String (choice / 16);
    }

    /** Lays the tree out below root. */
    void buildTree (const juce::File& root, ByteReader& bytes, const juce::String& extension)
    {
        std::vector<juce::File> open { root };          // the folders on the way down to the current one
        std::vector<juce::File> folders { root };       // every folder made so far
        std::vector<juce::File> files;                  // every file made so far

        for (int op = 0; op < 96 && bytes.hasMore(); ++op)
        {
            const auto& here = open.back();
            const auto kind = bytes.next() % 9;

            switch (kind)
            {
                case 0: case 1:   // a preset file
                {
                    const auto file = here.getChildFile (nameFrom (bytes) + extension);
                    file.replaceWithText ("x");
                    files.push_back (file);
                    break;
                }
                case 2:           // another file, or a file without extension
                {
                    const auto file = here.getChildFile (nameFrom (bytes) + ((bytes.next() & 1) != 0 ? ".txt" : ""));
                    file.replaceWithText ("x");
                    files.push_back (file);
                    break;
                }
                case 3:           // a folder, entered
                case 4:           // a folder named like a preset, entered
                {
                    const auto folder = here.getChildFile (nameFrom (bytes) + (kind == 4 ? extension : juce::String()));

                    if (folder.createDirectory().wasOk() && folder.isDirectory())
                    {
                        folders.push_back (folder);
                        open.push_back (folder);
                    }
                    break;
                }
                case 5:           // back up one folder
                    if (open.size() > 1)
                        open.pop_back();
                    break;
                case 6:           // a link to a folder: the root, an ancestor (a loop), a sibling or itself
                {
                    const auto target = folders[(size_t) bytes.next() % folders.size()];
                    target.createSymbolicLink (here.getChildFile (nameFrom (bytes)), false);
                    break;
                }
                case 7:           // a link to a file, named like a preset or not
                {
                    if (! files.empty())
                    {
                        const auto target = files[(size_t) bytes.next() % files.size()];
                        target.createSymbolicLink (here.getChildFile (nameFrom (bytes) + ((bytes.next() & 1) != 0 ? extension : juce::String())), false);
                    }
                    break;
                }
                case 8:           // a dangling link, or a link to a link
                {
                    const auto name = here.getChildFile (nameFrom (bytes) + ((bytes.next() & 1) != 0 ? extension : juce::String()));
                    const auto target = (bytes.next() & 1) != 0 ? here.getChildFile ("missing" + juce::String (op))
                                                                : here.getChildFile (nameFrom (bytes));
                    target.createSymbolicLink (name, false);
                    break;
                }
                default: break;
            }
        }
    }

    void checkListing (PresetBox& box, const ProcessorPresetManager& manager, const juce::File& root)
    {
        std::set<int> ids;
        int items = 0;

        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
        {
            const auto& item = it.getItem();

            if (item.subMenu != nullptr || item.itemID == 0)
                continue;

            ++items;

            if (! ids.insert (item.itemID).second)
                talv::fuzz::fail ("two menu items share an id");
        }

        if (items != manager.presetFiles.size())
            talv::fuzz::fail ("the menu and the list of preset files differ in length");

        for (const auto& file : manager.presetFiles)
        {
            if (! file.hasFileExtension (manager.presetExtension))
                talv::fuzz::fail ("a listed preset lacks the preset extension");

            if (! file.isAChildOf (root))
                talv::fuzz::fail ("a listed preset lies outside the preset folder");
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    talv::fuzz::initialiseProcess();
    processor = new PellumAudioProcessor();
    scratch = new juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("talv-fuzz-presets-" + juce::Uuid().toString()));
    std::atexit ([] { scratch->deleteRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& manager = *processor->presetManager;
    const auto root = scratch->getChildFile ("Presets");

    // deleteRecursively() does not follow links, so loops are removed safely.
    scratch->deleteRecursively();
    root.createDirectory();

    ByteReader bytes { data, size };
    buildTree (root, bytes, manager.presetExtension);

    manager.presetFolder = root;
    manager.presetFiles.clear();

    {
        PresetBox box (manager);      // lists the folder, as the editor does when it opens
        checkListing (box, manager, root);
    }

    scratch->deleteRecursively();
    return 0;
}
