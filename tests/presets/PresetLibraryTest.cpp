// The preset library on disk: the folder tree and stamp a first start writes, what later starts leave alone, the
// one-time copy of older user presets, the user preset list, hostile files, and the save/load actions.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>

#include <sys/mount.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "presets/PresetLibrary.h"
#include "tests/presets/PresetLibraryTestSupport.h"

namespace
{
// Builds a small preset file with LF line ends and one PARAM element per pair. Ids and values go
// in unescaped, so callers must pass text that needs no XML escaping.
juce::String presetXml (const juce::String& rootTag, const juce::StringPairArray& values)
{
    juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootTag + ">\n";
    for (const auto& id : values.getAllKeys())
        xml << "  <PARAM id=\"" << id << "\" value=\"" << values[id] << "\"/>\n";
    return xml + "</" + rootTag + ">\n";
}

// Collects id and value pairs in the order given. StringPairArray::set replaces the value of an id
// it already holds, so a repeated id would yield one PARAM element carrying the last value.
juce::StringPairArray values (std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    juce::StringPairArray a;
    for (const auto& [id, value] : pairs)
        a.set (id, value);
    return a;
}

// Holds just two parameters and uses LF line ends, so its text can't equal a factory file, which
// has CRLF and the whole tree. Tests pass different early values ("33", "44") to tell apart files
// that would otherwise be identical.
juce::String validPreset (const char* early = "40")
{
    return presetXml (kVeloraStateType, values ({ { "early", early }, { "width", "150" } }));
}

// Looks at the folder itself and not below it. Sorting ignores case, because the order in which
// the file system returns entries is not fixed and the results are compared with literal lists.
juce::StringArray fileNames (const juce::File& folder, const juce::String& pattern = "*")
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, pattern))
        names.add (f.getFileName());
    names.sort (true);
    return names;
}

// Every preset file below a folder, by its path relative to the folder.
std::map<juce::String, juce::MemoryBlock> presetFilesUnder (const juce::File& folder)
{
    // The map orders entries by path, which makes "the first 15 files" or "the last file" mean the
    // same thing on every run.
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*.vprpreset"))
    {
        // Needs a new block for each file, since loadFileAsData appends to what the block already
        // holds.
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        files[f.getRelativePathFrom (folder)] = bytes;
    }
    return files;
}

// Keeps the order of the processor's own list. The name at index i belongs to program
// kNumFactoryPrograms + i, so tests turn positions here into program numbers.
juce::StringArray userPresetNames (VeloraReverbAudioProcessor& p)
{
    juce::StringArray names;
    for (const auto& u : p.userPresets.get())
        names.add (u.name);
    return names;
}

// gtest builds a new fixture for each test, so the scratch home exists before the test body
// constructs a processor and outlives every processor local to that body.
class PresetLibraryOnDisk : public ::testing::Test
{
protected:
    juce::File root() const { return home.presetsRoot(); }
    juce::File factory() const { return root().getChildFile ("Factory Presets"); }
    juce::File userFolder() const { return root().getChildFile ("05. User Presets"); }
    // Whether this file exists and what it says are two separate signals. No stamp at all leads to
    // a full rewrite; a stamp with other text, even an empty one, marks a library that is still
    // incomplete.
    juce::File stamp() const { return root().getChildFile (".presets_v15_factory_1_2_0.stamp"); }
    // True only when the stamp's text declares the library complete. A missing or empty stamp
    // reads as an empty string and gives false, so tests check existsAsFile separately where the
    // difference matters.
    bool stampClaimsTheLibrary() const
    {
        // The count is the default preset at the top of the factory folder plus 11 folders of 11
        // presets: 1 + 11 * 11 = 122.
        return stamp().loadFileAsString() == "Quarn Velora Reverb 1.2.0 - 122 factory presets";
    }

    // Creates the parent folders as needed, so a test can lay out files before any processor has
    // run. The assertion inside returns from this helper alone: the test is marked as failed, but
    // its body carries on.
    static void write (const juce::File& f, const juce::String& text)
    {
        f.getParentDirectory().createDirectory();
        ASSERT_TRUE (f.replaceWithText (text, false, false, nullptr));   // byte for byte, no line-end conversion
    }

    ScratchHome home;
};
} // namespace

TEST_F (PresetLibraryOnDisk, FirstStartWritesEveryFactoryFileAndTheStamp)
{
    // The constructor does the writing before it returns, which is why the files can be checked
    // right away without waiting.
    VeloraReverbAudioProcessor p;

    ASSERT_TRUE (stamp().existsAsFile());
    EXPECT_EQ (stamp().loadFileAsString(), "Quarn Velora Reverb 1.2.0 - 122 factory presets");
    EXPECT_TRUE (userFolder().isDirectory());
    EXPECT_TRUE (factory().getChildFile ("00. Velora Hall (Default).vprpreset").existsAsFile());

    // Each category must hold exactly 11 presets, and the directory count after the loop rules out
    // additional category folders. With the default preset beside them this makes up the 122 named
    // in the stamp.
    const char* const folders[] = { "01. Vocals", "02. Drums", "03. Guitars & Bass", "04. Keys & Piano",
                                    "05. Strings & Choir", "06. Synths & Pads", "07. Rooms & Ambience",
                                    "08. Halls & Churches", "09. Plates & Springs", "10. Cinematic & Ambient",
                                    "11. Creative FX" };
    for (const char* folder : folders)
        EXPECT_EQ (fileNames (factory().getChildFile (folder), "*.vprpreset").size(), 11) << folder;
    EXPECT_EQ (factory().findChildFiles (juce::File::findDirectories, false).size(), 11);

    // Spot checks on the first and last numbering within a folder, and on names with "&" and "-",
    // which must reach the disk unchanged.
    EXPECT_TRUE (factory().getChildFile ("08. Halls & Churches/01. Small Hall.vprpreset").existsAsFile());
    EXPECT_TRUE (factory().getChildFile ("11. Creative FX/11. Lo-Fi Radio.vprpreset").existsAsFile());
    EXPECT_TRUE (factory().getChildFile ("05. Strings & Choir/10. Harp & Pizzicato.vprpreset").existsAsFile());

    // The file format: XML declaration, CRLF line ends, the whole parameter tree holding the row's sound.
    const auto largeHall = factory().getChildFile ("08. Halls & Churches/03. Large Hall.vprpreset");
    const auto text = largeHall.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), kVeloraStateType);
    // One child element per parameter: the file also carries the parameters that no factory row
    // sets.
    EXPECT_EQ (xml->getNumChildElements(), (int) p.getParameters().size());
    const auto tree = juce::ValueTree::fromXml (*xml);
    // An id missing from the file gives an invalid tree and so reads as 0, not as an error. The
    // child count checked above keeps that from passing unnoticed.
    auto valueOf = [&] (const char* id) {
        return (float) tree.getChildWithProperty ("id", id).getProperty ("value");
    };
    // Row numbers follow the folder order after the default at row 0. Large Hall is third in the
    // eighth folder: 1 + 7 * 11 + 2 = 80.
    const auto& row = kFactoryPresets[80];
    EXPECT_EQ (valueOf ("algo"), (float) row.algo);
    EXPECT_EQ (valueOf ("charMode"), (float) row.charMode);
    EXPECT_NEAR (valueOf ("lpHz"), row.lpHz, 0.5f);
    // The row states its decay in seconds while the file stores the knob position, so the expected
    // value goes through the same conversion. That depends on the algorithm, on charMode less one,
    // and on the three algoMod values.
    EXPECT_NEAR (valueOf ("decay"),
                 decaySecondsToKnob (row.decay, row.algo, row.charMode - 1, row.algoMod1, row.algoMod2, row.algoMod3),
                 0.006f);

    // The instance itself ends on the default sound with every padlock open.
    EXPECT_EQ (p.currentPresetName.get(), "Velora Hall");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (plainValue (p, "algo"), 9.0f);
    for (auto& flag : p.padlockFlags)
        EXPECT_FALSE (flag.load());
}

// With a complete stamp in place, a start neither restores an edited factory file nor removes an
// extra one from a factory folder. Compare the missing stamp case below, where both happen.
TEST_F (PresetLibraryOnDisk, LaterStartsRewriteNothing)
{
    // The scope that follows destroys the first instance, so the edits fall between two separate
    // starts.
    const auto edited = factory().getChildFile ("02. Drums/01. Drum Room.vprpreset");
    {
        VeloraReverbAudioProcessor first;
    }
    write (edited, validPreset());
    const auto extra = factory().getChildFile ("02. Drums/99. My Copy.vprpreset");
    write (extra, validPreset());

    VeloraReverbAudioProcessor second;
    EXPECT_EQ (edited.loadFileAsString(), validPreset());
    EXPECT_TRUE (extra.existsAsFile());
}

// Deleting the stamp asks for the whole bank again: edited files are overwritten and unknown
// .vprpreset files directly in a category folder are removed. Files with another extension and
// anything in a subfolder stay.
TEST_F (PresetLibraryOnDisk, MissingStampRewritesTheBankAndDropsStaleFiles)
{
    // This instance stays alive and later calls ensureFactoryPresetsOnDisk itself, so the test
    // also shows what a rewrite does to a sound that is already playing.
    VeloraReverbAudioProcessor p;
    const auto edited = factory().getChildFile ("02. Drums/01. Drum Room.vprpreset");
    const auto stale = factory().getChildFile ("02. Drums/12. Renamed Preset.vprpreset");
    const auto notes = factory().getChildFile ("02. Drums/notes.txt");
    const auto nested = factory().getChildFile ("02. Drums/keep/01. Kept.vprpreset");
    write (edited, validPreset());
    write (stale, validPreset());
    write (notes, "mine");
    write (nested, validPreset());
    ASSERT_TRUE (stamp().deleteFile());

    // The sound and the padlocks of the running instance come back after the write.
    p.setCurrentProgram (5);
    // Set after the program change, so that the running sound matches no factory row. Merely
    // reapplying program 5 after the write would lose these two values and fail the snapshot
    // comparison.
    setPlainValue (p, "width", 177.0f);
    setPlainValue (p, "fxType", 6.0f);
    p.padlockFlags[VeloraReverbAudioProcessor::LockDecay].store (true);
    p.padlockFlags[VeloraReverbAudioProcessor::LockFx2].store (true);
    const auto before = snapshotParameters (p);
    const int generation = p.presetGeneration.load();

    p.ensureFactoryPresetsOnDisk();

    EXPECT_EQ (p.currentProgram.load(), 5);   // the writer never renames the running sound
    EXPECT_EQ (p.currentPresetName.get(), "Close Vocal Ambience");

    EXPECT_TRUE (stamp().existsAsFile());
    EXPECT_NE (edited.loadFileAsString(), validPreset());
    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (notes.existsAsFile());
    EXPECT_TRUE (nested.existsAsFile());
    // The rewrite brings the folder back to its 11 presets. The listing doesn't descend, so the
    // kept file in the subfolder is not counted.
    EXPECT_EQ (fileNames (factory().getChildFile ("02. Drums"), "*.vprpreset").size(), 11);

    EXPECT_EQ (snapshotParameters (p), before);
    EXPECT_EQ (p.presetGeneration.load(), generation);   // no sound was applied to the instance
    // Walks every padlock, so the write may neither clear the two that were closed nor leave one
    // of the others closed.
    for (int i = 0; i < VeloraReverbAudioProcessor::NumLockableParams; ++i)
        EXPECT_EQ (p.padlockFlags[i].load(),
                   i == VeloraReverbAudioProcessor::LockDecay || i == VeloraReverbAudioProcessor::LockFx2);
}

// Factory files must be built without passing through the live parameters. A writer that loaded
// each row into the instance and restored the sound afterwards would end with the right values,
// yet the listener would have seen the changes.
TEST_F (PresetLibraryOnDisk, WritingTheFactoryFilesNeverMovesTheLiveParametersAndAlwaysWritesTheSameBytes)
{
    auto factoryFiles = [this] { return presetFilesUnder (factory()); };

    VeloraReverbAudioProcessor p;
    const auto firstStart = factoryFiles();
    ASSERT_EQ (firstStart.size(), (size_t) kNumFactoryPrograms);

    // Counts every value change the listener (or a host) would see.
    struct ChangeCounter final : juce::AudioProcessorParameter::Listener
    {
        int changes = 0;
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override {}
    } counter;

    // A sound far from every row, with the values no row writes (oversampling, window size) off their defaults.
    p.setCurrentProgram (59);
    // If the writer copied live values for the parameters no row sets, these would end up in the
    // files and the bytes would differ from the first start.
    setPlainValue (p, "oversampling", 2.0f);
    setPlainValue (p, "guiScale", 4.0f);
    setPlainValue (p, "preDelayDiv", 6.0f);
    setPlainValue (p, "decayDiv", 7.0f);
    // Listeners are attached only after the sound has been set up, so that the setup itself is not
    // counted.
    for (auto* param : p.getParameters())
        param->addListener (&counter);
    ASSERT_TRUE (stamp().deleteFile());

    p.ensureFactoryPresetsOnDisk();

    // The counter is declared after the processor and so is destroyed before it. Removing the
    // listeners here keeps the parameters from holding pointers to a dead object.
    for (auto* param : p.getParameters())
        param->removeListener (&counter);
    EXPECT_EQ (counter.changes, 0);
    EXPECT_TRUE (stamp().existsAsFile());
    // Compares paths and bytes together: no file added, none missing, and no content that depends
    // on the sound playing during the write.
    EXPECT_TRUE (factoryFiles() == firstStart);
}

TEST_F (PresetLibraryOnDisk, AFolderThatCannotBeWrittenNeverMakesLaterStartsTouchTheUsersFiles)
{
    // A plain file where a category folder belongs: the folder cannot be made, even by root (for whom a read-only
    // folder is no obstacle).
    const auto blocker = factory().getChildFile ("03. Guitars & Bass");
    // This also creates the factory folder, but no stamp, so the processor below still performs a
    // first start.
    write (blocker, "in the way");
    const auto usersOwn = factory().getChildFile ("02. Drums/my own.vprpreset");

    {
        VeloraReverbAudioProcessor p;
        // The stamp is left even though the write was incomplete. Were it absent, the next start
        // would rewrite the whole bank and with it the user's edits; its text is what records that
        // files are still missing.
        EXPECT_TRUE (stamp().existsAsFile());
        EXPECT_FALSE (stampClaimsTheLibrary());   // eleven files could not be written
        // This category comes after the blocked one, so one failing folder must not end the write.
        EXPECT_EQ (fileNames (factory().getChildFile ("04. Keys & Piano"), "*.vprpreset").size(), 11);
        EXPECT_EQ (p.currentPresetName.get(), "Velora Hall");
        EXPECT_EQ (plainValue (p, "algo"), 9.0f);
    }

    // The user's edit of a factory file and the user's own file in a factory folder survive every later start, and
    // every opening of the preset Save/Load chooser (which asks for the library first).
    const auto edited = factory().getChildFile ("02. Drums/01. Drum Room.vprpreset");
    write (edited, validPreset());
    write (usersOwn, validPreset ("33"));
    // Two starts, each with one further explicit call, give four attempts at completing a library
    // that can't be completed. None may touch the user's files or remove the blocker.
    for (int start = 0; start < 2; ++start)
    {
        VeloraReverbAudioProcessor later;
        later.ensureFactoryPresetsOnDisk();
        EXPECT_EQ (edited.loadFileAsString(), validPreset());
        EXPECT_EQ (usersOwn.loadFileAsString(), validPreset ("33"));
        EXPECT_TRUE (blocker.existsAsFile());
    }
}

// Completing an unfinished library has to tell two kinds of altered file apart: one cut short,
// which is replaced, and one the user edited into another valid preset, which is kept. Missing
// files are written; files foreign to the bank are ignored.
TEST_F (PresetLibraryOnDisk, AWriteCutShortIsCompletedAtALaterStartAndTheUsersFilesStayAsTheyAre)
{
    {
        VeloraReverbAudioProcessor first;
    }
    // A reference copy of the complete library, taken before the damage, to compare the repaired
    // one against byte for byte.
    const auto library = presetFilesUnder (factory());
    ASSERT_EQ (library.size(), (size_t) kNumFactoryPrograms);

    // What a first start on a full disk leaves: an empty stamp, 15 files written, the 16th cut short, none after it.
    ASSERT_TRUE (stamp().deleteFile() && stamp().create().wasOk());
    juce::String cutShort;
    int n = 0;
    for (const auto& [path, bytes] : library)
    {
        const auto file = factory().getChildFile (path);
        // Files 1 to 15 stay whole, number 16 keeps half its bytes, and the other 106 of the 122
        // are deleted.
        if (++n == 16)
        {
            cutShort = path;
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize() / 2));
        }
        else if (n > 16)
        {
            ASSERT_TRUE (file.deleteFile());
        }
    }

    // Meanwhile the user edits a factory file that was written and keeps files of their own.
    const auto edited = library.begin()->first;
    write (factory().getChildFile (edited), validPreset());
    const auto ownInFactoryFolder = factory().getChildFile ("02. Drums/my own.vprpreset");
    write (ownInFactoryFolder, validPreset ("33"));
    write (userFolder().getChildFile ("mine.vprpreset"), validPreset ("44"));

    {
        VeloraReverbAudioProcessor later;
        // The user folder already exists with one file, and finishing the factory files must leave
        // the list of user presets at exactly that one.
        EXPECT_EQ (userPresetNames (later), juce::StringArray ({ "mine" }));
    }
    EXPECT_TRUE (stampClaimsTheLibrary());
    const auto now = presetFilesUnder (factory());
    for (const auto& [path, bytes] : library)
    {
        // Stops the test before now.at (path), which would throw for a path that is not there.
        ASSERT_EQ (now.count (path), 1u) << path;
        if (path == edited)
        {
            EXPECT_EQ (factory().getChildFile (path).loadFileAsString(), validPreset());
        }
        else
        {
            EXPECT_TRUE (now.at (path) == bytes) << path << (path == cutShort ? " (was cut short)" : "");
        }
    }
    EXPECT_EQ (ownInFactoryFolder.loadFileAsString(), validPreset ("33"));
    EXPECT_EQ (userFolder().getChildFile ("mine.vprpreset").loadFileAsString(), validPreset ("44"));

    // Once the library is whole, a factory file the user deletes stays deleted.
    const auto deleted = factory().getChildFile (std::prev (library.end())->first);
    ASSERT_TRUE (deleted.deleteFile());
    VeloraReverbAudioProcessor again;
    again.ensureFactoryPresetsOnDisk();
    EXPECT_FALSE (deleted.exists());
}

// Follows the blocked folder case to its end: with the obstacle gone, the next start writes the
// missing category, completes the stamp, and still keeps an edit made in the meantime.
TEST_F (PresetLibraryOnDisk, AFolderThatCouldNotBeWrittenIsFilledInOnceItCanBe)
{
    const auto blocker = factory().getChildFile ("03. Guitars & Bass");
    write (blocker, "in the way");
    {
        VeloraReverbAudioProcessor first;
    }
    EXPECT_FALSE (stampClaimsTheLibrary());

    const auto edited = factory().getChildFile ("02. Drums/01. Drum Room.vprpreset");
    write (edited, validPreset());
    ASSERT_TRUE (blocker.deleteFile());

    VeloraReverbAudioProcessor later;
    EXPECT_TRUE (stampClaimsTheLibrary());
    EXPECT_EQ (fileNames (factory().getChildFile ("03. Guitars & Bass"), "*.vprpreset").size(), 11);
    EXPECT_TRUE (factory().getChildFile ("03. Guitars & Bass/01. Clean Guitar Spring.vprpreset").existsAsFile());
    EXPECT_EQ (edited.loadFileAsString(), validPreset());
}

TEST_F (PresetLibraryOnDisk, AFullDiskAtTheFirstStartIsCompletedOnceSpaceIsFreed)
{
    // The library as a first start writes it, in a home of its own.
    std::map<juce::String, juce::MemoryBlock> library;
    {
        // The reference home lives only within this scope, and the processor is destroyed before
        // it. Both are gone before the small disk is set up.
        ScratchHome reference;
        VeloraReverbAudioProcessor p;
        library = presetFilesUnder (reference.presetsRoot().getChildFile ("Factory Presets"));
    }
    ASSERT_EQ (library.size(), (size_t) kNumFactoryPrograms);

    // The Documents folder on a 64 KB file system (mounting needs root; elsewhere the test above covers the rule).
    const auto documents = home.documents();
    // The mount point has to exist before mount is called.
    ASSERT_TRUE (documents.createDirectory());
    const auto path = documents.getFullPathName();
    if (::mount ("tmpfs", path.toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror (errno);
    // Unmounts on every way out of the test, including a failed ASSERT, and before the fixture's
    // scratch home is destroyed. MNT_DETACH takes the mount out of the tree even if something
    // still has a file open there.
    struct Unmount
    {
        juce::String path;
        ~Unmount() { ::umount2 (path.toRawUTF8(), MNT_DETACH); }
    } unmount { path };

    // Written before the first start, while there is still room on the small disk.
    write (userFolder().getChildFile ("mine.vprpreset"), validPreset ("44"));
    {
        VeloraReverbAudioProcessor first;
        EXPECT_EQ (first.currentPresetName.get(), "Velora Hall");
    }
    // tmpfs hands out whole pages, so with 4 KB pages 64 KB is 16 pages and can't hold 122 files.
    // The exact number is only recorded in the test report, as it depends on the page size.
    const auto written = presetFilesUnder (factory()).size();
    EXPECT_LT (written, (size_t) kNumFactoryPrograms);
    EXPECT_FALSE (stampClaimsTheLibrary());
    RecordProperty ("factory_files_on_the_full_disk", (int) written);

    // A remount keeps the files and raises the size limit. The other mount flags are given again
    // because a remount sets them anew.
    ASSERT_EQ (::mount ("tmpfs", path.toRawUTF8(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV, "size=16m"), 0);
    const auto edited = factory().getChildFile ("00. Velora Hall (Default).vprpreset");
    // The edit below is meant to replace a file the first start wrote, so the default preset must
    // have fitted on the full disk.
    ASSERT_TRUE (edited.existsAsFile());
    write (edited, validPreset());
    const auto ownInFactoryFolder = factory().getChildFile ("01. Vocals/my own.vprpreset");
    write (ownInFactoryFolder, validPreset ("33"));

    {
        VeloraReverbAudioProcessor later;
    }
    EXPECT_TRUE (stampClaimsTheLibrary());
    const auto now = presetFilesUnder (factory());
    for (const auto& [relative, bytes] : library)
    {
        // The count is checked first because at () throws for a missing path. The only path
        // allowed to differ is the one the user edited.
        const bool same = now.count (relative) == 1 && now.at (relative) == bytes;
        EXPECT_TRUE (same || factory().getChildFile (relative) == edited) << relative;
    }
    EXPECT_EQ (edited.loadFileAsString(), validPreset());
    EXPECT_EQ (ownInFactoryFolder.loadFileAsString(), validPreset ("33"));
    EXPECT_EQ (userFolder().getChildFile ("mine.vprpreset").loadFileAsString(), validPreset ("44"));
}

// The stamp travels inside the copied folder and still counts in the new home, so a start there
// neither restores the deleted preset nor overwrites the edited one.
TEST_F (PresetLibraryOnDisk, ALibraryCopiedToAnotherHomeIsTakenAsItIs)
{
    {
        VeloraReverbAudioProcessor first;
    }
    ScratchHome other;   // HOME moves there
    ASSERT_TRUE (home.documents().copyDirectoryTo (other.documents()));
    // Paths are taken from the other home here, because the fixture's root () and factory () still
    // point to the first one.
    const auto copied = other.presetsRoot().getChildFile ("Factory Presets");
    const auto edited = copied.getChildFile ("02. Drums/01. Drum Room.vprpreset");
    const auto deleted = copied.getChildFile ("02. Drums/03. Snare Plate.vprpreset");
    write (edited, validPreset());
    ASSERT_TRUE (deleted.deleteFile());

    VeloraReverbAudioProcessor there;
    EXPECT_EQ (edited.loadFileAsString(), validPreset());
    EXPECT_FALSE (deleted.exists());
}

// A first start killed while it wrote a file leaves that write's hidden temporary file behind. A later start removes
// such leftovers: only files of the writer's own name, only plain files no writer holds right now (another instance
// may be saving), and only directly in the library's own folders.
TEST_F (PresetLibraryOnDisk, ALaterStartRemovesTheTemporaryFilesOfAKilledWriteAndNothingElse)
{
    {
        VeloraReverbAudioProcessor first;   // writes the library
    }
    // The folders the library owns, with one category standing in for all of them. The first start
    // must have created every one, which the assertion in the loop checks.
    const juce::File folders[] = { root(), factory(), factory().getChildFile ("08. Halls & Churches"), userFolder(),
                                   root().getChildFile ("FX Presets") };
    // Names that count as leftovers: ".velora-saving-", then one to eight hexadecimal digits, then
    // ".tmp". These cover eight digits, a single one, and the highest value.
    const juce::StringArray leftovers { ".velora-saving-1a2b3c4d.tmp", ".velora-saving-0.tmp", ".velora-saving-ffffffff.tmp" };
    // Each name breaks one part of the pattern: no hexadecimal digits, no leading dot, something
    // after ".tmp", no digits at all, nine digits instead of at most eight, and an unrelated name.
    const juce::StringArray others { ".velora-saving-zz.tmp", "velora-saving-12.tmp", ".velora-saving-12.tmp.bak",
                                     ".velora-saving-.tmp", ".velora-saving-123456789.tmp", "Mine.tmp" };
    for (const auto& folder : folders)
    {
        ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();
        for (const auto& name : leftovers)
            write (folder.getChildFile (name), "<?xml version=\"1.0\"?>\n<VELORA_REVERB_PARA");
        for (const auto& name : others)
            write (folder.getChildFile (name), "someone else's");
        write (folder.getChildFile ("sub/.velora-saving-abcd.tmp"), "in a folder of the user's");
        // A folder and a symbolic link whose names do fit the pattern, so only the check for a
        // plain file can spare them. The link points to Mine.tmp, which is among the files that
        // must survive too.
        ASSERT_TRUE (folder.getChildFile (".velora-saving-77.tmp").createDirectory());
        ASSERT_EQ (::symlink (folder.getChildFile ("Mine.tmp").getFullPathName().toRawUTF8(),
                              folder.getChildFile (".velora-saving-99.tmp").getFullPathName().toRawUTF8()), 0);
    }
    write (home.documents().getChildFile (".velora-saving-5.tmp"), "outside the library");

    // One being written right now by another instance: its writer holds it.
    const auto busy = userFolder().getChildFile (".velora-saving-b0b.tmp");
    write (busy, "half");
    // A flock belongs to the open file description, not to the process. The lock held here
    // therefore conflicts with one the processor tries to take through its own open call, even
    // though both run in this test process.
    const int writer = ::open (busy.getFullPathName().toRawUTF8(), O_RDWR);
    ASSERT_GE (writer, 0);
    ASSERT_EQ (::flock (writer, LOCK_EX), 0);

    {
        VeloraReverbAudioProcessor later;
    }
    for (const auto& folder : folders)
    {
        SCOPED_TRACE (folder.getFullPathName());
        for (const auto& name : leftovers)
            EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
        for (const auto& name : others)
            EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
        EXPECT_TRUE (folder.getChildFile ("sub/.velora-saving-abcd.tmp").existsAsFile());
        EXPECT_TRUE (folder.getChildFile (".velora-saving-77.tmp").isDirectory());
        EXPECT_TRUE (folder.getChildFile (".velora-saving-99.tmp").isSymbolicLink());
    }
    EXPECT_TRUE (home.documents().getChildFile (".velora-saving-5.tmp").existsAsFile());
    EXPECT_TRUE (busy.existsAsFile());
    ::close (writer);

    // Once its writer is gone (killed), a start takes it for the leftover it is.
    {
        VeloraReverbAudioProcessor again;
    }
    // Closing the descriptor released the lock, so the same file that was spared before is now
    // removed.
    EXPECT_FALSE (busy.exists());
}

// The copy is tied to the creation of the new user folder. It takes .vprpreset and .xml files
// directly inside the old folder, and skips other extensions, subfolders and anything that is not
// a plain file.
TEST_F (PresetLibraryOnDisk, OlderUserPresetsAreCopiedOnceWhenTheUserFolderIsCreated)
{
    const auto older = root().getChildFile ("04. User Presets");
    write (older.getChildFile ("A.vprpreset"), validPreset ("11"));
    write (older.getChildFile ("b.xml"), validPreset ("22"));
    write (older.getChildFile ("c.txt"), "not a preset");
    write (older.getChildFile ("sub/d.vprpreset"), validPreset());
    // Opening a pipe for reading blocks until someone opens it for writing. Its preset extension
    // means that a filter on names alone would let it through.
    ASSERT_EQ (::mkfifo (older.getChildFile ("pipe.vprpreset").getFullPathName().toRawUTF8(), 0644), 0);

    {
        VeloraReverbAudioProcessor p;   // must not hang on the pipe
        EXPECT_EQ (fileNames (userFolder()), juce::StringArray ({ "A.vprpreset", "b.xml" }));
        EXPECT_EQ (userFolder().getChildFile ("b.xml").loadFileAsString(), validPreset ("22"));
        EXPECT_EQ (userPresetNames (p), juce::StringArray ({ "A", "b" }));
        // User presets follow the factory ones in the program list: 122 + 2 = 124 programs.
        EXPECT_EQ (p.getNumPrograms(), kNumFactoryPrograms + 2);
    }
    EXPECT_TRUE (older.getChildFile ("A.vprpreset").existsAsFile());   // the old folder is left alone

    // Once the user folder exists nothing is copied again: a deleted preset stays deleted.
    ASSERT_TRUE (userFolder().getChildFile ("A.vprpreset").deleteFile());
    // The old folder still holds A, but the user folder exists by now, so this start does not
    // bring it back.
    VeloraReverbAudioProcessor again;
    EXPECT_EQ (userPresetNames (again), juce::StringArray ({ "b" }));
}

TEST_F (PresetLibraryOnDisk, UserListIsSortedIgnoringCaseAndAcceptsTheRootInAnyCase)
{
    write (userFolder().getChildFile ("b.xml"), validPreset ("20"));
    write (userFolder().getChildFile ("A.vprpreset"), validPreset ("10"));
    write (userFolder().getChildFile ("c.vprpreset"), validPreset ("30"));
    // The root tag differs from the product's only in case. Choosing such a file through its
    // program works, while the load dialog's route refuses it.
    write (userFolder().getChildFile ("d lower.vprpreset"),
           presetXml ("velora_reverb_parameters", values ({ { "early", "44" }, { "width", "66" } })));
    write (userFolder().getChildFile ("e foreign.xml"), presetXml ("SOMETHING_ELSE", values ({ { "early", "1" } })));
    write (userFolder().getChildFile ("f.txt"), validPreset());

    // Listed by name, without reading a file: the foreign one too, which is refused when it is chosen.
    VeloraReverbAudioProcessor p;
    EXPECT_EQ (userPresetNames (p), juce::StringArray ({ "A", "b", "c", "d lower", "e foreign" }));
    // User programs start at 122, so 123 is the second name in the sorted list and 125 the fourth.
    EXPECT_EQ (p.getProgramName (123), "b");
    EXPECT_EQ (p.getProgramName (125), "d lower");

    const int generation = p.presetGeneration.load();
    p.setCurrentProgram (125);
    // The generation goes up by one for each sound applied, so an unchanged number shows that a
    // preset was refused.
    EXPECT_EQ (p.presetGeneration.load(), generation + 1);
    EXPECT_EQ (p.currentPresetName.get(), "User: d lower");
    EXPECT_EQ (p.getCurrentProgram(), 125);
    EXPECT_NEAR (plainValue (p, "early"), 44.0f, 1.0e-4f);
    EXPECT_NEAR (plainValue (p, "width"), 66.0f, 1.0e-4f);

    // The live state keeps the product's root, so the next save and every reader still accept it.
    EXPECT_EQ (p.parameterTree.copyState().getType().toString(), kVeloraStateType);

    const auto before = snapshotParameters (p);
    // Program 126 is the fifth user preset, "e foreign". It is refused as a whole: parameters,
    // generation, name and program number all stay with the sound chosen before.
    p.setCurrentProgram (126);
    EXPECT_EQ (snapshotParameters (p), before);
    EXPECT_EQ (p.presetGeneration.load(), generation + 1);
    EXPECT_EQ (p.currentPresetName.get(), "User: d lower");
    EXPECT_EQ (p.getCurrentProgram(), 125);
}

TEST_F (PresetLibraryOnDisk, HostileFilesAreSkippedAndNothingIsLost)
{
    write (userFolder().getChildFile ("good.vprpreset"), validPreset ("33"));
    // A parser that followed this external reference would read from a device that never ends.
    write (userFolder().getChildFile ("doctype.vprpreset"),
           "<?xml version=\"1.0\"?>\n<!DOCTYPE VELORA_REVERB_PARAMETERS SYSTEM \"/dev/zero\">\n"
           "<VELORA_REVERB_PARAMETERS><PARAM id=\"early\" value=\"1\"/></VELORA_REVERB_PARAMETERS>\n");
    // The keyword is in lower case, which a search for "<!DOCTYPE" in upper case alone would miss.
    write (userFolder().getChildFile ("entity.xml"),
           "<?xml version=\"1.0\"?>\n<!doctype x [<!ENTITY a \"aaaaaaaaaa\">]>\n"
           "<VELORA_REVERB_PARAMETERS><PARAM id=\"early\" value=\"&a;\"/></VELORA_REVERB_PARAMETERS>\n");

    // Well-formed, but padded past the 1 MiB limit.
    write (userFolder().getChildFile ("huge.vprpreset"),
           validPreset().replace ("</VELORA", "<!--" + juce::String::repeatedString ("x", 1024 * 1024) + "-->\n</VELORA"));
    // Small, but nested deep enough to exhaust the stack of a recursive parser.
    write (userFolder().getChildFile ("nested.vprpreset"),
           "<VELORA_REVERB_PARAMETERS>" + juce::String::repeatedString ("<a>", 150000)
               + juce::String::repeatedString ("</a>", 150000) + "</VELORA_REVERB_PARAMETERS>");
    // A link to an endless device and a pipe without a writer: reading the first would never
    // finish and opening the second would block, so both must be turned away before they are
    // opened.
    ASSERT_EQ (::symlink ("/dev/zero", userFolder().getChildFile ("zero.vprpreset").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::mkfifo (userFolder().getChildFile ("pipe.xml").getFullPathName().toRawUTF8(), 0644), 0);
    userFolder().getChildFile ("folder.vprpreset").createDirectory();

    // The list reads no file: what is not a plain file of a preset's size is left out by its kind and size alone,
    // and a file that turns out not to be a preset is refused when its program is chosen.
    VeloraReverbAudioProcessor p;
    // The nested file holds 150000 * 3 + 150000 * 4 = 1,050,000 bytes of inner tags, just over the
    // 1,048,576 allowed, so its size already keeps it off the list.
    EXPECT_EQ (userPresetNames (p), juce::StringArray ({ "doctype", "entity", "good" }));   // nested: 1.05 MB

    const auto before = snapshotParameters (p);
    const int generation = p.presetGeneration.load();
    for (const char* name : { "doctype.vprpreset", "entity.xml", "huge.vprpreset", "nested.vprpreset", "zero.vprpreset", "pipe.xml",
                              "folder.vprpreset", "missing.vprpreset" })
    {
        // Each file goes straight to the reader and the loader as well, since the load dialog can
        // be given a file that the list would have left out.
        EXPECT_EQ (PresetLibrary::readPresetXml (userFolder().getChildFile (name)), nullptr) << name;
        EXPECT_FALSE (PresetLibrary::loadPresetFromFile (p, userFolder().getChildFile (name))) << name;
    }
    // These are "doctype" and "entity", listed by name but refused when chosen. The instance has
    // to stay on its default sound.
    for (int program : { 122, 123 })
        p.setCurrentProgram (program);
    EXPECT_EQ (snapshotParameters (p), before);
    EXPECT_EQ (p.presetGeneration.load(), generation);
    EXPECT_EQ (p.currentPresetName.get(), "Velora Hall");
    EXPECT_EQ (p.getCurrentProgram(), 0);

    // The refused entries keep their places in the list, so "good" remains the third user program,
    // 122 + 2.
    p.setCurrentProgram (124);
    EXPECT_EQ (p.currentPresetName.get(), "User: good");
    EXPECT_NEAR (plainValue (p, "early"), 33.0f, 1.0e-4f);
}

TEST_F (PresetLibraryOnDisk, ReaderTakesFilesUpToOneMebibyte)
{
    const auto file = home.documents().getChildFile ("limit.vprpreset");
    const auto body = validPreset();
    // Pads the preset to an exact size with a comment before the closing tag. The 8 stands for the
    // characters around the filler: 4 for "<!--", 3 for "-->" and 1 for the line feed. The text is
    // ASCII, so its length equals its size in bytes.
    const auto pad = [&] (int total) {
        return body.replace ("</VELORA", "<!--" + juce::String::repeatedString ("x", total - body.length() - 8)
                                              + "-->\n</VELORA");
    };

    write (file, pad (1024 * 1024));
    ASSERT_EQ (file.getSize(), 1024 * 1024);
    EXPECT_NE (PresetLibrary::readPresetXml (file), nullptr);

    // One byte more is refused, so the limit is inclusive.
    write (file, pad (1024 * 1024 + 1));
    EXPECT_EQ (PresetLibrary::readPresetXml (file), nullptr);
}

// A value that is not a finite number costs only that parameter, which takes its default. The file
// is still accepted and its other values apply.
TEST_F (PresetLibraryOnDisk, NonFiniteValuesBecomeTheParameterDefaults)
{
    const auto text = presetXml (kVeloraStateType, values ({ { "decay", "nan" }, { "width", "inf" },
                                                             { "gain", "-inf" }, { "early", "40" } }));
    write (userFolder().getChildFile ("broken numbers.vprpreset"), text);

    VeloraReverbAudioProcessor p;
    ASSERT_EQ (userPresetNames (p), juce::StringArray ({ "broken numbers" }));

    // Used after both ways of loading, by program number and by file, as the two must treat such
    // values alike.
    auto expectDefaultsAndValue = [&] {
        EXPECT_NEAR (plainValue (p, "decay"), 9.86f, 1.0e-4f);
        EXPECT_NEAR (plainValue (p, "width"), 111.0f, 1.0e-4f);
        EXPECT_EQ (plainValue (p, "gain"), 0.0f);
        EXPECT_NEAR (plainValue (p, "early"), 40.0f, 1.0e-4f);
    };

    p.setCurrentProgram (kNumFactoryPrograms);
    expectDefaultsAndValue();

    // Goes back to a factory sound in between, so the second load has to apply the file again and
    // select its program.
    p.setCurrentProgram (0);
    ASSERT_TRUE (PresetLibrary::loadPresetFromFile (p, userFolder().getChildFile ("broken numbers.vprpreset")));
    expectDefaultsAndValue();
    EXPECT_EQ (p.currentProgram.load(), kNumFactoryPrograms);
}

TEST_F (PresetLibraryOnDisk, SaveWritesAPresetFileAndSelectsItsProgram)
{
    VeloraReverbAudioProcessor p;
    setPlainValue (p, "width", 123.0f);

    // An extension that isn't a preset's is replaced by .vprpreset. Further down, .xml is kept as
    // it is and a name without an extension gets .vprpreset.
    ASSERT_TRUE (PresetLibrary::savePresetToFile (p, userFolder().getChildFile ("My Sound.txt")));
    const auto saved = userFolder().getChildFile ("My Sound.vprpreset");
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (userFolder().getChildFile ("My Sound.txt").exists());
    EXPECT_EQ (p.currentPresetName.get(), "My Sound");
    // The only user preset so far is the first program after the factory bank, 122. Saving it
    // refreshed the list and selected it.
    EXPECT_EQ (p.currentProgram.load(), kNumFactoryPrograms);

    ASSERT_TRUE (PresetLibrary::savePresetToFile (p, userFolder().getChildFile ("Another.xml")));
    EXPECT_TRUE (userFolder().getChildFile ("Another.xml").existsAsFile());
    EXPECT_EQ (p.currentProgram.load(), kNumFactoryPrograms);   // "Another" sorts before "My Sound"
    EXPECT_EQ (userPresetNames (p), juce::StringArray ({ "Another", "My Sound" }));

    // Outside the user folder: written, named, but the program stays.
    ASSERT_TRUE (PresetLibrary::savePresetToFile (p, home.documents().getChildFile ("elsewhere/Outside")));
    EXPECT_TRUE (home.documents().getChildFile ("elsewhere/Outside.vprpreset").existsAsFile());
    EXPECT_EQ (p.currentPresetName.get(), "Outside");
    EXPECT_EQ (p.currentProgram.load(), kNumFactoryPrograms);

    // A place that cannot take a file: nothing changes.
    write (home.documents().getChildFile ("plainfile"), "x");
    // The parent is a plain file, so no folder can be made there. The failed save must leave the
    // current name alone.
    EXPECT_FALSE (PresetLibrary::savePresetToFile (p, home.documents().getChildFile ("plainfile/Inside.vprpreset")));
    EXPECT_EQ (p.currentPresetName.get(), "Outside");

    // Moves width away from the saved 123, so the value checked after loading can only have come
    // from the file.
    setPlainValue (p, "width", 50.0f);
    ASSERT_TRUE (PresetLibrary::loadPresetFromFile (p, saved));
    EXPECT_NEAR (plainValue (p, "width"), 123.0f, 1.0e-4f);
}

// Loading by file must find the program the file belongs to, for factory and user files alike, and
// name the sound after it. Factory names lose their numbering, while user names keep theirs.
TEST_F (PresetLibraryOnDisk, LoadNamesTheSoundAfterTheMatchingProgram)
{
    VeloraReverbAudioProcessor p;
    // Resembles the factory preset "Small Hall" at row 78, but it is a user file and must be
    // matched to its own program.
    write (userFolder().getChildFile ("1. Small Hall.vprpreset"), validPreset ("12"));
    write (userFolder().getChildFile ("zz.vprpreset"), validPreset ("13"));

    struct Case { juce::File file; int program; const char* name; };
    // Factory numbers follow from the folder and file numbering: the tenth file in the fifth
    // folder is 1 + 4 * 11 + 9 = 54. User files count on from 122 in sorted order.
    const Case table[] = {
        { factory().getChildFile ("08. Halls & Churches/03. Large Hall.vprpreset"), 80, "Large Hall" },
        { factory().getChildFile ("00. Velora Hall (Default).vprpreset"), 0, "Velora Hall" },
        { factory().getChildFile ("05. Strings & Choir/10. Harp & Pizzicato.vprpreset"), 54, "Harp & Pizzicato" },
        { userFolder().getChildFile ("1. Small Hall.vprpreset"), kNumFactoryPrograms, "1. Small Hall" },
        { userFolder().getChildFile ("zz.vprpreset"), kNumFactoryPrograms + 1, "zz" },
    };
    for (const auto& c : table)
    {
        // The last factory program, which none of the cases expects, so every load has to change
        // the program number itself.
        p.setCurrentProgram (121);
        const int generation = p.presetGeneration.load();
        ASSERT_TRUE (PresetLibrary::loadPresetFromFile (p, c.file)) << c.name;
        EXPECT_EQ (p.presetGeneration.load(), generation + 1);
        EXPECT_EQ (p.currentProgram.load(), c.program) << c.name;
        EXPECT_EQ (p.currentPresetName.get(), c.name);
    }
    // The last case loaded "zz", whose early value is 13. This shows that the file's sound was
    // applied, not just its name.
    EXPECT_EQ (plainValue (p, "early"), 13.0f);

    // The load dialog wants the exact root; a foreign-case root is refused there.
    const auto lower = home.documents().getChildFile ("lower.vprpreset");
    write (lower, presetXml ("velora_reverb_parameters", values ({ { "early", "1" } })));
    EXPECT_FALSE (PresetLibrary::loadPresetFromFile (p, lower));
}

// A match ignores case, exactly two digits with a dot and a space in front, and a "(Default)" mark
// at the end. Anything else in the name has to agree, and -1 means that no row does.
TEST_F (PresetLibraryOnDisk, NameMatchingStripsNumberingAndTheDefaultMark)
{
    struct Case { const char* fileName; int row; };
    // "1. Small Hall" has one digit and "ab. Small Hall" has none, so neither prefix is removed
    // and neither matches. "07. 3D Orbit" loses only its numbering and keeps the 3 of its name:
    // seventh in the eleventh folder, 1 + 10 * 11 + 6 = 117.
    const Case table[] = {
        { "03. Large Hall", 80 },     { "00. Velora Hall (Default)", 0 }, { "velora hall", 0 },
        { "1. Small Hall", -1 },      { "Small Hall", 78 },               { "07. 3D Orbit", 117 },
        { "ab. Small Hall", -1 },     { "Small Hall (default)", 78 },      { "Nothing Like It", -1 },
    };
    for (const auto& c : table)
        EXPECT_EQ (PresetLibrary::findFactoryRowForFileName (c.fileName), c.row) << c.fileName;
}

// Runs without the fixture because it sets HOME itself. With no usable home the folder getters
// return an empty File, saving fails, and the factory programs still work from the table in
// memory.
TEST (PresetLibraryWithoutAHome, NothingIsCreatedAndTheFactoryBankStillPlays)
{
    // HOME empty or "/" would put the library at "/Documents"; a home folder that does not exist is no better.
    const juce::File rootDocuments ("/Documents");
    // Recorded before any processor runs, because the cleanup at the end deletes /Documents only
    // if it was not there at the start.
    const bool rootDocumentsExisted = rootDocuments.exists();
    // Copied into a String, since the pointer getenv returns may no longer be valid after setenv
    // changes the variable.
    const juce::String savedHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";

    for (const char* home : { "", "/", "/nonexistent-velora-home" })
    {
        ::setenv ("HOME", home, 1);
        {
            // The processor is destroyed before the folders are checked, so anything written while
            // it shuts down would be noticed too.
            VeloraReverbAudioProcessor p;
            EXPECT_EQ (VeloraConstants::getRootPresetsFolder(), juce::File()) << '"' << home << '"';
            EXPECT_EQ (VeloraConstants::getUserPresetsFolder(), juce::File()) << '"' << home << '"';
            EXPECT_EQ (VeloraReverbAudioProcessor::getFxPresetsFolder(), juce::File()) << '"' << home << '"';
            EXPECT_EQ (p.getNumPrograms(), kNumFactoryPrograms);
            EXPECT_TRUE (p.userFxPresets.empty());
            p.setCurrentProgram (80);
            EXPECT_EQ (p.currentPresetName.get(), "Large Hall");
            // An empty File is what the folder getters return here, so saving to one has to fail
            // cleanly instead of writing somewhere.
            EXPECT_FALSE (PresetLibrary::savePresetToFile (p, juce::File()));
        }
        EXPECT_FALSE (juce::File (juce::String (home) + "/Documents/Quarn Audio").exists()) << '"' << home << '"';
        EXPECT_FALSE (juce::File ("/nonexistent-velora-home").exists());
    }
    ::setenv ("HOME", savedHome.toRawUTF8(), 1);

    // Leave the machine as it was should an older build have written there.
    if (! rootDocumentsExisted)
        rootDocuments.deleteRecursively();
    juce::File ("/nonexistent-velora-home").deleteRecursively();
}

// The Documents path is the answer both before and after the folder exists, so a caller can't take
// the returned path as proof that a skin folder is there.
TEST_F (PresetLibraryOnDisk, SkinFolderPrefersTheDocumentsOne)
{
    const auto documentsSkin = home.documents().getChildFile ("Quarn Audio/Velora Reverb Skin");
    EXPECT_EQ (VeloraConstants::getSkinFolder(), documentsSkin);
    EXPECT_FALSE (documentsSkin.exists());   // asking creates nothing
    documentsSkin.createDirectory();
    EXPECT_EQ (VeloraConstants::getSkinFolder(), documentsSkin);
}
