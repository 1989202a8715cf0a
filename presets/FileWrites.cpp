#include "presets/FileWrites.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileWrites
{
namespace
{
constexpr const char* kTemporaryPrefix = ".velora-saving-";
constexpr const char* kTemporarySuffix = ".tmp";

// True while `path` still names the file open as `fd`: a start may have taken it for a leftover and removed it
// between the writer's open and its lock.
bool pathNamesOpenFile (const std::string& path, int fd)
{
    struct stat byPath {}, byFd {};
    return ::stat (path.c_str(), &byPath) == 0 && ::fstat (fd, &byFd) == 0 && byPath.st_dev == byFd.st_dev
           && byPath.st_ino == byFd.st_ino;
}

bool writeAll (int fd, const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    size_t done = 0;
    while (done < bytes.getSize())
    {
        const auto n = ::write (fd, data + done, bytes.getSize() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t) n;
    }
    return true;
}
} // namespace

juce::File temporaryFileBeside (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    juce::File temp;
    do
        temp = folder.getChildFile (kTemporaryPrefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())
                                    + kTemporarySuffix);
    while (temp.exists());
    return temp;
}

bool isTemporaryFileName (const juce::String& name)
{
    if (! name.startsWith (kTemporaryPrefix) || ! name.endsWith (kTemporarySuffix))
        return false;
    const auto hex = name.substring ((int) std::strlen (kTemporaryPrefix), name.length() - (int) std::strlen (kTemporarySuffix));
    return hex.isNotEmpty() && hex.length() <= 8 && hex.containsOnly ("0123456789abcdef");
}

bool writeWholeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    const std::string target = file.getFullPathName().toStdString();
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const std::string temp = temporaryFileBeside (file).getFullPathName().toStdString();
        const int fd = ::open (temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;   // another writer picked the same name just now
            return false;
        }

        // Held until the file has its name: a start that finds it meanwhile leaves it alone.
        while (::flock (fd, LOCK_EX) != 0 && errno == EINTR) {}
        if (! pathNamesOpenFile (temp, fd))
        {
            ::close (fd);
            continue;
        }

        // The size on disk after the sync as well: a full disk may cut a write short without saying so at once.
        struct stat st {};
        const bool whole = writeAll (fd, bytes) && ::fsync (fd) == 0 && ::fstat (fd, &st) == 0
                           && (juce::int64) st.st_size == (juce::int64) bytes.getSize();
        const bool moved = whole && ::rename (temp.c_str(), target.c_str()) == 0;
        if (! moved)
            ::unlink (temp.c_str());
        ::close (fd);
        return moved;
    }
    return false;
}

void removeLeftoverTemporaryFiles (const juce::File& folder)
{
    const std::string dirPath = folder.getFullPathName().toStdString();
    if (dirPath.empty())
        return;
    DIR* dir = ::opendir (dirPath.c_str());
    if (dir == nullptr)
        return;

    while (const auto* entry = ::readdir (dir))
    {
        // Most names are the user's presets: only ours are looked at closely.
        if (std::strncmp (entry->d_name, kTemporaryPrefix, std::strlen (kTemporaryPrefix)) != 0
            || ! isTemporaryFileName (juce::String::fromUTF8 (entry->d_name)))
            continue;
        const std::string path = dirPath + "/" + entry->d_name;
        // O_NOFOLLOW and the type check: a link or anything but a plain file of that name is not ours.
        const int fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat (fd, &st) == 0 && S_ISREG (st.st_mode) && ::flock (fd, LOCK_EX | LOCK_NB) == 0
            && pathNamesOpenFile (path, fd))
            ::unlink (path.c_str());
        ::close (fd);
    }
    ::closedir (dir);
}
} // namespace FileWrites
