// The preset library on disk: folders, factory files and stamp, the user preset list, preset file save and load.
#include "presets/PresetLibrary.h"
#include "core/UntrustedXml.h"
#include "core/ParameterOnlyProcessor.h"
#include "presets/FileWrites.h"
#include "presets/SaveFileNames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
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

// True when the file holds the first bytes of `whole` but not all of them (an empty file too): a write that ran out
// of space or was cut off. A file with any other content is someone's own.
bool isCutShortCopyOf (const juce::File& file, const juce::MemoryBlock& whole)
{
    juce::MemoryBlock onDisk;
    return readBoundedRegularFile (file, (juce::int64) whole.getSize(), onDisk) && onDisk.getSize() < whole.getSize()
           && std::memcmp (onDisk.getData(), whole.getData(), onDisk.getSize()) == 0;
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

juce::MemoryBlock PresetLibrary::presetFileBytes (const juce::ValueTree& state)
{
    const auto xml = state.isValid() ? state.createXml() : nullptr;
    if (xml == nullptr)
        return {};
    juce::MemoryOutputStream out;
    xml->writeTo (out);
    return out.getMemoryBlock();
}

bool PresetLibrary::writePresetFile (const juce::ValueTree& state, const juce::File& file)
{
    const auto bytes = presetFileBytes (state);
    return ! bytes.isEmpty() && FileWrites::writeWholeFile (file, bytes);
}

juce::File PresetLibrary::presetFileForSave (const juce::File& chosen)
{
    return SaveFileNames::withExtension (chosen, kPresetFileExtension, "vprpreset;xml");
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
    if (SaveFileNames::whyNotSavable (file).isNotEmpty() || ! file.getParentDirectory().createDirectory().wasOk())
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

namespace
{
bool namesAParameter (const VeloraReverbAudioProcessor& processor, const juce::ValueTree& tree)
{
    for (const auto& child : tree)
        if (child.hasType ("PARAM") && processor.parameterTree.getParameter (child.getProperty ("id").toString()) != nullptr)
            return true;
    return false;
}
} // namespace

bool PresetLibrary::applyStoredTree (VeloraReverbAudioProcessor& processor, const juce::ValueTree& tree)
{
    // Checked before the upgrade, which adds parameters of its own to any tree.
    if (! tree.isValid() || ! namesAParameter (processor, tree))
        return false;
    processor.applyStateTree (withNovaBankDefault (tree.createCopy()));
    ++processor.presetGeneration;
    return true;
}

bool PresetLibrary::loadPresetFromFile (VeloraReverbAudioProcessor& processor, const juce::File& chosen)
{
    if (! applyStoredTree (processor, readPresetTree (chosen, true)))
        return false;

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
namespace
{
// One factory file: where it goes and the exact bytes the writer puts there.
struct FactoryFile
{
    juce::File file;
    juce::MemoryBlock bytes;
};

// Every factory file of this version. Each is built in a parameter set of its own, row after row with every group
// open, so writing the library never moves what the listener hears (audio may be playing) and never touches the
// padlocks.
std::vector<FactoryFile> factoryFiles (const juce::File& factoryFolder)
{
    FactoryFileParameters parameters;
    std::vector<FactoryFile> files;
    files.reserve ((size_t) kNumFactoryPrograms);

    int countInCategory[kNumPresetCategories] = {};
    for (int row = 0; row < kNumFactoryPrograms; ++row)
    {
        const auto& preset = kFactoryPresets[row];
        writeFactoryRow (parameters.parameters, nullptr, preset);

        const int k = juce::jlimit (0, kNumPresetCategories - 1, (int) preset.category);
        const auto file = row == 0
                            ? factoryFolder.getChildFile (PresetLibrary::defaultPresetFileName())
                            : factoryFolder.getChildFile (PresetLibrary::categoryFolderName (k))
                                  .getChildFile (PresetLibrary::factoryPresetFileName (++countInCategory[k], preset));
        files.push_back ({ file, PresetLibrary::presetFileBytes (parameters.parameters.copyState()) });
    }
    return files;
}

juce::MemoryBlock stampBytes()
{
    const auto text = PresetLibrary::stampText();
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// The stamp claims the library only with its exact text; an empty or cut stamp is a write that did not finish.
bool stampClaimsTheLibrary (const juce::File& stamp)
{
    juce::MemoryBlock bytes;
    return readBoundedRegularFile (stamp, 4096, bytes) && bytes == stampBytes();
}
} // namespace

void VeloraReverbAudioProcessor::ensureFactoryPresetsOnDisk()
{
    const auto root = VeloraConstants::getRootPresetsFolder();
    if (! isUsable (root))
        return;   // no real home folder: the plug-in works without its library
    VeloraConstants::getUserPresetsFolder();   // creates the user folder and brings older user presets along

    // A write killed before it finished (a first start stopped half-way) leaves its hidden temporary file behind;
    // only such leftovers of ours, and only in our folders, go.
    const auto factoryFolder = PresetLibrary::getFactoryFolder();
    for (const auto& folder : { root, factoryFolder, root.getChildFile (PresetLibrary::kUserFolderName),
                                root.getChildFile (PresetLibrary::kFxFolderName) })
        FileWrites::removeLeftoverTemporaryFiles (folder);
    for (int k = 0; k < kNumPresetCategories; ++k)
        FileWrites::removeLeftoverTemporaryFiles (factoryFolder.getChildFile (PresetLibrary::categoryFolderName (k)));

    // The stamp holds its text only once every factory file is on disk in full. It names nothing of the folder it
    // sits in (no path, time or file number), so a Documents folder copied to another home keeps its library as it is.
    const auto stamp = root.getChildFile (PresetLibrary::kStampFileName);
    if (stampClaimsTheLibrary (stamp))
        return;

    // An existing stamp without its text marks a write that began and did not finish (a full disk, a folder that
    // cannot be written, a crash): it is completed file by file, and nothing already there is replaced but our own
    // copies that were cut short, so the user's edits and own files stay as they are. Without a stamp this version
    // has not written its library yet: that write replaces the files of older versions. The empty stamp goes first,
    // and when even that cannot be written nothing is touched now and a later start tries again.
    const bool completing = stamp.exists();
    if (! completing && ! stamp.create().wasOk())
        return;

    factoryFolder.createDirectory();
    const auto files = factoryFiles (factoryFolder);

    for (int k = 0; k < kNumPresetCategories; ++k)
    {
        const auto folder = factoryFolder.getChildFile (PresetLibrary::categoryFolderName (k));
        folder.createDirectory();

        // Stale factory files of an older version (renamed or renumbered presets) go; files of other kinds stay.
        if (! completing)
            for (const auto& stale : folder.findChildFiles (juce::File::findFiles, false, "*.vprpreset"))
                if (std::none_of (files.begin(), files.end(), [&] (const FactoryFile& f) { return f.file == stale; }))
                    stale.deleteFile();
    }

    bool whole = true;
    for (const auto& f : files)
    {
        const bool keep = completing && f.file.existsAsFile() && ! isCutShortCopyOf (f.file, f.bytes);
        if (! keep && ! FileWrites::writeWholeFile (f.file, f.bytes))
            whole = false;
    }

    if (whole)
        FileWrites::writeWholeFile (stamp, stampBytes());
}

bool PresetLibrary::selectUserProgram (VeloraReverbAudioProcessor& processor, int k)
{
    // Copied out under the list's lock: the message thread may rebuild the list meanwhile. The file is read now, not
    // when the list was made, so a library of thousands of presets costs each instance their names alone.
    std::optional<UserPreset> preset = processor.userPresets.read ([k] (const std::vector<UserPreset>& list) {
        return k >= 0 && (size_t) k < list.size() ? std::optional<UserPreset> (list[(size_t) k]) : std::nullopt;
    });
    if (! preset || ! applyStoredTree (processor, readPresetTree (juce::File (preset->file), false)))
        return false;

    processor.currentProgram = kNumFactoryPrograms + k;
    processor.currentPresetName = "User: " + preset->name;
    return true;
}

std::vector<UserPreset> PresetLibrary::listUserPresets (const juce::File& folder)
{
    std::vector<UserPreset> list;
    if (! isUsable (folder))
        return list;

    const auto dirPath = folder.getFullPathName();
    DIR* dir = ::opendir (dirPath.toRawUTF8());
    if (dir == nullptr)
        return list;

    struct Found
    {
        std::string key, exact;   // the name upper-cased, and as it is
        juce::String name;
    };
    std::vector<Found> found;
    auto endsWith = [] (const std::string& name, const char* ending)
    {
        const size_t n = std::strlen (ending);
        return name.size() >= n && name.compare (name.size() - n, n, ending) == 0;
    };
    while (const auto* entry = ::readdir (dir))
    {
        const std::string exact (entry->d_name);
        if (! (endsWith (exact, kPresetFileExtension) || endsWith (exact, ".xml")))
            continue;
        // A device, a pipe or a file far too large to be a preset is left out without being opened.
        struct stat st {};
        if (::fstatat (::dirfd (dir), exact.c_str(), &st, 0) != 0 || ! S_ISREG (st.st_mode)
            || (juce::int64) st.st_size > kMaxPresetFileBytes)
            continue;
        const auto name = juce::String::fromUTF8 (exact.c_str(), (int) exact.size());
        found.push_back ({ name.toUpperCase().toStdString(), exact, name });
    }
    ::closedir (dir);

    // Host program numbers follow this order: the name ignoring case, the exact name only to break ties (in one
    // folder, the order of the full paths). Upper-cased once per name, compared as bytes: the order a comparison
    // ignoring case gives, without upper-casing every character again at every comparison of the sort.
    std::sort (found.begin(), found.end(), [] (const Found& a, const Found& b) {
        return a.key != b.key ? a.key < b.key : a.exact < b.exact;
    });
    list.reserve (found.size());
    for (const auto& f : found)
        list.push_back ({ f.name.upToLastOccurrenceOf (".", false, false), dirPath + "/" + f.name });
    return list;
}

void VeloraReverbAudioProcessor::refreshUserPresetsFromDisk()
{
    userPresets.set (PresetLibrary::listUserPresets (VeloraConstants::getUserPresetsFolder()));
}
