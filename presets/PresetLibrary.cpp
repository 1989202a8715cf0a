// The preset library on disk: folders, factory files and stamp, the user preset list, preset file save and load.
#include "presets/PresetLibrary.h"
#include "core/UntrustedXml.h"
#include "core/ParameterOnlyProcessor.h"

#include <algorithm>
#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Documents/"Quarn Audio", or no folder at all when there is no real home folder to put it under: with HOME empty or
// "/" the Documents folder would resolve to "/Documents", and an instance running as root would create it there.
juce::File documentsQuarnFolder()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto root = juce::File ("/");
    if (home.getFullPathName().isEmpty() || home == root || ! home.isDirectory())
        return {};

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (documents.getFullPathName().isEmpty() || documents == root)
        return {};
    return documents.getChildFile ("Quarn Audio");
}

bool isUsable (const juce::File& folder) { return folder.getFullPathName().isNotEmpty(); }

// A parameter set laid out like the processor's, holding nothing else: the factory files are built in it.
class FactoryFileParameters final : public ParameterOnlyProcessor
{
public:
    FactoryFileParameters()
        : ParameterOnlyProcessor ("Velora Reverb factory files"),
          parameters (*this, nullptr, juce::Identifier (kVeloraStateType),
                      VeloraReverbAudioProcessor::createParameterLayout())
    {
    }

    juce::AudioProcessorValueTreeState parameters;

};

// True only for a regular file (after following links): devices, pipes and sockets are never read or copied,
// because reading one may never end (/dev/zero) or block for ever (a FIFO).
bool isRegularFile (const juce::File& file)
{
    struct stat st {};
    return ::stat (file.getFullPathName().toRawUTF8(), &st) == 0 && S_ISREG (st.st_mode);
}

// Reads at most maxBytes of a regular file through one descriptor; false for anything else or anything larger.
bool readBoundedRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the type is then checked on the open descriptor.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;

    bool ok = false;
    struct stat st {};
    if (::fstat (fd, &st) == 0 && S_ISREG (st.st_mode) && (juce::int64) st.st_size <= maxBytes)
    {
        // Room for one byte more than fstat reported, so a file that grew since then is still caught.
        out.setSize ((size_t) st.st_size + 1, false);
        size_t total = 0;
        ok = true;
        while (total < out.getSize())
        {
            const auto n = ::read (fd, static_cast<char*> (out.getData()) + total, out.getSize() - total);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            total += (size_t) n;
        }
        ok = ok && total <= (size_t) st.st_size;
        out.setSize (total, false);
    }

    ::close (fd);
    return ok;
}

juce::String twoDigits (int n)
{
    return juce::String (n).paddedLeft ('0', 2);
}

juce::String factoryRowName (int row)
{
    return juce::String::fromUTF8 (kFactoryPresets[row].name);
}
} // namespace

//======================================================================================================================
juce::File VeloraConstants::getRootPresetsFolder()
{
    const auto quarn = documentsQuarnFolder();
    if (! isUsable (quarn))
        return {};

    auto root = quarn.getChildFile ("Velora Reverb").getChildFile ("Presets");
    if (! root.isDirectory())
        root.createDirectory();
    return root;
}

juce::File VeloraConstants::getUserPresetsFolder()
{
    const auto root = getRootPresetsFolder();
    if (! isUsable (root))
        return {};

    auto user = root.getChildFile (PresetLibrary::kUserFolderName);
    if (user.exists() || ! user.createDirectory().wasOk())
        return user;

    // First creation: bring the presets of the older user folder along, once. The old folder is left as it is.
    const auto older = root.getChildFile (PresetLibrary::kOlderUserFolderName);
    if (older.isDirectory())
    {
        for (const auto& file : older.findChildFiles (juce::File::findFiles, false, PresetLibrary::kPresetFilePattern))
        {
            if (! isRegularFile (file))
                continue;
            const auto dest = user.getChildFile (file.getFileName());
            if (! dest.exists())
                file.copyFileTo (dest);
        }
    }
    return user;
}

juce::File VeloraConstants::getSkinFolder()
{
    const auto quarn = documentsQuarnFolder();
    const auto documentsSkin = isUsable (quarn) ? quarn.getChildFile ("Velora Reverb Skin") : juce::File();
    if (isUsable (documentsSkin) && documentsSkin.isDirectory())
        return documentsSkin;

    const auto machineSkin = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                                 .getChildFile ("Quarn Audio")
                                 .getChildFile ("Velora Reverb Skin");
    if (machineSkin.isDirectory())
        return machineSkin;

    return documentsSkin;
}

//======================================================================================================================
juce::String PresetLibrary::stampText()
{
    return "Quarn Velora Reverb 1.2.0 - " + juce::String (kNumFactoryPrograms) + " factory presets";
}

juce::File PresetLibrary::getFactoryFolder()
{
    const auto root = VeloraConstants::getRootPresetsFolder();
    return isUsable (root) ? root.getChildFile (kFactoryFolderName) : juce::File();
}

juce::String PresetLibrary::categoryFolderName (int category)
{
    category = juce::jlimit (0, kNumPresetCategories - 1, category);
    return twoDigits (category + 1) + ". " + juce::File::createLegalFileName (kPresetCategoryNames[category]);
}

juce::File PresetLibrary::getCategoryFolder (int category)
{
    const auto factory = getFactoryFolder();
    return isUsable (factory) ? factory.getChildFile (categoryFolderName (category)) : juce::File();
}

juce::String PresetLibrary::defaultPresetFileName()
{
    return "00. " + juce::File::createLegalFileName (factoryRowName (0)) + " (Default)" + kPresetFileExtension;
}

juce::String PresetLibrary::factoryPresetFileName (int numberInCategory, const FactoryPreset& row)
{
    return twoDigits (numberInCategory) + ". "
           + juce::File::createLegalFileName (juce::String::fromUTF8 (row.name)) + kPresetFileExtension;
}

std::unique_ptr<juce::XmlElement> PresetLibrary::readPresetXml (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! readBoundedRegularFile (file, kMaxPresetFileBytes, data))
        return nullptr;

    // Broken or overlong UTF-8 makes the framework's strings copy past their end; UTF-16 files are converted safely.
    const bool utf16 = UntrustedXml::startsWithUtf16ByteOrderMark (data.getData(), data.getSize());
    if (! utf16 && ! UntrustedXml::isStrictUtf8 (static_cast<const char*> (data.getData()), data.getSize()))
        return nullptr;

    return UntrustedXml::parse (juce::String::createStringFromData (data.getData(), (int) data.getSize()));
}

juce::ValueTree PresetLibrary::readPresetTree (const juce::File& file, bool exactRootOnly)
{
    const auto xml = readPresetXml (file);
    if (xml == nullptr)
        return {};

    const auto tag = xml->getTagName();
    if (exactRootOnly ? tag != kVeloraStateType : ! tag.equalsIgnoreCase (kVeloraStateType))
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid() || tree.getType().toString() == kVeloraStateType)
        return tree;

    // Re-typed to the exact root so that, once applied, the live state is saved under the product's root again.
    juce::ValueTree retyped { juce::Identifier (kVeloraStateType) };
    retyped.copyPropertiesAndChildrenFrom (tree, nullptr);
    return retyped;
}

bool PresetLibrary::writePresetFile (const juce::ValueTree& state, const juce::File& file)
{
    if (! state.isValid())
        return false;
    const auto xml = state.createXml();
    return xml != nullptr && xml->writeTo (file);
}

juce::File PresetLibrary::presetFileForSave (const juce::File& chosen)
{
    if (chosen.hasFileExtension ("vprpreset;xml"))
        return chosen;
    return chosen.withFileExtension ("vprpreset");
}

juce::String PresetLibrary::presetNameWithoutNumbering (const juce::String& fileName)
{
    auto m = fileName;
    if (m.length() >= 5 && juce::CharacterFunctions::isDigit (m[0]) && juce::CharacterFunctions::isDigit (m[1])
        && m[2] == '.' && m[3] == ' ')
        m = m.substring (4);

    const int defaultMark = m.lastIndexOfIgnoreCase (" (Default)");
    if (defaultMark >= 0)
        m = m.substring (0, defaultMark);
    return m;
}

int PresetLibrary::findFactoryRowForFileName (const juce::String& n)
{
    const auto m = presetNameWithoutNumbering (n);
    for (int row = 0; row < kNumFactoryPrograms; ++row)
    {
        const auto name = factoryRowName (row);
        if (n.equalsIgnoreCase (name) || m.equalsIgnoreCase (name)
            || m.equalsIgnoreCase (juce::File::createLegalFileName (name)))
            return row;
    }
    return -1;
}

namespace
{
int userPresetIndexWhere (const VeloraReverbAudioProcessor& processor,
                          const std::function<bool (const UserPreset&)>& matches)
{
    return processor.userPresets.read ([&] (const std::vector<UserPreset>& list) {
        for (size_t k = 0; k < list.size(); ++k)
            if (matches (list[k]))
                return (int) k;
        return -1;
    });
}
} // namespace

bool PresetLibrary::savePresetToFile (VeloraReverbAudioProcessor& processor, const juce::File& chosen)
{
    if (chosen == juce::File())
        return false;

    const auto file = presetFileForSave (chosen);
    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;
    if (! writePresetFile (processor.parameterTree.copyState(), file))
        return false;

    processor.refreshUserPresetsFromDisk();
    processor.currentPresetName = file.getFileNameWithoutExtension();

    const auto path = file.getFullPathName();
    const int k = userPresetIndexWhere (processor, [&] (const UserPreset& u) { return u.file.equalsIgnoreCase (path); });
    if (k >= 0)
        processor.currentProgram = kNumFactoryPrograms + k;
    return true;
}

bool PresetLibrary::loadPresetFromFile (VeloraReverbAudioProcessor& processor, const juce::File& chosen)
{
    auto tree = readPresetTree (chosen, true);
    if (! tree.isValid())
        return false;

    processor.applyStateTree (withNovaBankDefault (tree));
    ++processor.presetGeneration;

    const auto n = chosen.getFileNameWithoutExtension();
    processor.currentPresetName = n;

    const int row = findFactoryRowForFileName (n);
    if (row >= 0)
    {
        processor.currentProgram = row;
        processor.currentPresetName = factoryRowName (row);
        return true;
    }

    processor.refreshUserPresetsFromDisk();
    const auto path = chosen.getFullPathName();
    const int k = userPresetIndexWhere (processor, [&] (const UserPreset& u) {
        return u.file.equalsIgnoreCase (path) || u.name.equalsIgnoreCase (n);
    });
    if (k >= 0)
        processor.currentProgram = kNumFactoryPrograms + k;
    return true;
}

//======================================================================================================================
void VeloraReverbAudioProcessor::ensureFactoryPresetsOnDisk()
{
    const auto root = VeloraConstants::getRootPresetsFolder();
    if (! isUsable (root))
        return;   // no real home folder: the plug-in works without its library
    VeloraConstants::getUserPresetsFolder();   // creates the user folder and brings older user presets along

    const auto stamp = root.getChildFile (PresetLibrary::kStampFileName);
    if (stamp.existsAsFile())
        return;

    const auto factoryFolder = PresetLibrary::getFactoryFolder();
    factoryFolder.createDirectory();

    juce::File categoryFolders[kNumPresetCategories];
    for (int k = 0; k < kNumPresetCategories; ++k)
    {
        categoryFolders[k] = PresetLibrary::getCategoryFolder (k);
        categoryFolders[k].createDirectory();

        // Stale factory files (renamed or renumbered presets) go; files of other kinds stay.
        for (const auto& stale : categoryFolders[k].findChildFiles (juce::File::findFiles, false, "*.vprpreset"))
            stale.deleteFile();
    }

    // Every file is built in a parameter set of its own, row after row with every group open, so writing the library
    // never moves what the listener hears (audio may be playing) and never touches the padlocks.
    FactoryFileParameters files;
    writeFactoryRow (files.parameters, nullptr, kFactoryPresets[0]);
    PresetLibrary::writePresetFile (files.parameters.copyState(),
                                    factoryFolder.getChildFile (PresetLibrary::defaultPresetFileName()));

    int countInCategory[kNumPresetCategories] = {};
    for (int row = 1; row < kNumFactoryPrograms; ++row)
    {
        const auto& preset = kFactoryPresets[row];
        writeFactoryRow (files.parameters, nullptr, preset);

        const int k = juce::jlimit (0, kNumPresetCategories - 1, (int) preset.category);
        const auto file = categoryFolders[k].getChildFile (PresetLibrary::factoryPresetFileName (++countInCategory[k],
                                                                                                  preset));
        PresetLibrary::writePresetFile (files.parameters.copyState(), file);
    }

    // The stamp closes the sequence whatever failed on the way: a folder made read-only or a file in the way must not
    // make every start (and every file dialog) write the library again, overwriting the user's edits each time.
    stamp.replaceWithText (PresetLibrary::stampText(), false, false, nullptr);
}

void VeloraReverbAudioProcessor::refreshUserPresetsFromDisk()
{
    const auto folder = VeloraConstants::getUserPresetsFolder();
    if (! isUsable (folder))
    {
        userPresets.set ({});
        return;
    }
    auto files = folder.findChildFiles (juce::File::findFiles, false, PresetLibrary::kPresetFilePattern);

    // Host program numbers follow this order: full path ignoring case (exact order only to break ties).
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        const int c = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        return c != 0 ? c < 0 : a.getFullPathName() < b.getFullPathName();
    });

    std::vector<UserPreset> list;
    for (const auto& file : files)
    {
        auto tree = PresetLibrary::readPresetTree (file, false);
        if (tree.isValid())
            list.push_back ({ file.getFileNameWithoutExtension(), tree, file.getFullPathName() });
    }

    userPresets.set (std::move (list));
}
