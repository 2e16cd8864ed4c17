#include "UnRar.h"

#include "StoredHeaders.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ReaderFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;
using Writer = std::unique_ptr<archive, WriterFree>;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : FFd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (FFd >= 0)
            close(FFd);
    }
    int Get() const { return FFd; }

private:
    int FFd;
};

// libarchive's results below ARCHIVE_WARN are failures; which one it gives for the same damage
// differs between its versions.
bool Failed(la_ssize_t result) { return result < ARCHIVE_WARN; }

constexpr int kDiskFlags = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS
    | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS;

constexpr size_t kReadBlockSize = 16384;

// libarchive reports an unrecognised format with EILSEQ (its private ARCHIVE_ERRNO_FILE_FORMAT)
// and a file it cannot read with the system's errno.
unsigned OpenFailure(int error)
{
    switch (error) {
    case EILSEQ: return ERAR_BAD_ARCHIVE;
    case ENOMEM: return ERAR_NO_MEMORY;
    case 0: return ERAR_UNKNOWN;
    default: return ERAR_EOPEN;
    }
}

} // namespace

struct RARArchive {
    explicit RARArchive(int fd) : File(fd) {}

    FileDescriptor File;  // read by libarchive and, for the headers, by Headers
    Reader In;
    Writer Disk;  // only when opened for extraction
    std::optional<StoredHeaders> Headers;  // likewise, once libarchive has told the format
    archive_entry* Entry = nullptr;  // the current entry, owned by In
    // Where libarchive began to read the current entry's header, and where it left off.
    std::int64_t EntryReadFrom = 0;
    std::int64_t EntryReadTo = 0;
};

RARHandle RAROpenArchiveEx(RAROpenArchiveDataEx* data)
{
    auto result = std::make_unique<RARArchive>(open(data->ArcName, O_RDONLY | O_CLOEXEC));
    if (result->File.Get() < 0) {
        data->OpenResult = OpenFailure(errno);
        return nullptr;
    }
    result->In.reset(archive_read_new());
    if (!result->In) {
        data->OpenResult = ERAR_NO_MEMORY;
        return nullptr;
    }
    archive* in = result->In.get();
    // Only the RAR readers: with all formats enabled a ZIP or tar file would be read as well.
    if (Failed(archive_read_support_format_rar(in)) || Failed(archive_read_support_format_rar5(in))) {
        data->OpenResult = ERAR_UNKNOWN;
        return nullptr;
    }
    if (Failed(archive_read_open_fd(in, result->File.Get(), kReadBlockSize))) {
        data->OpenResult = OpenFailure(archive_errno(in));
        return nullptr;
    }
    if (data->OpenMode == RAR_OM_EXTRACT) {
        result->Disk.reset(archive_write_disk_new());
        if (!result->Disk || Failed(archive_write_disk_set_options(result->Disk.get(), kDiskFlags))) {
            data->OpenResult = ERAR_NO_MEMORY;
            return nullptr;
        }
    }
    data->OpenResult = ERAR_SUCCESS;
    return result.release();
}

int RARReadHeader(RARHandle archive, RARHeaderData* header)
{
    archive->Entry = nullptr;
    archive_entry* entry = nullptr;
    const int result = archive_read_next_header(archive->In.get(), &entry);
    if (result == ARCHIVE_EOF)
        return ERAR_END_ARCHIVE;
    if (Failed(result))
        return ERAR_BAD_DATA;
    archive->Entry = entry;
    archive->EntryReadFrom = archive_read_header_position(archive->In.get());
    archive->EntryReadTo = archive_filter_bytes(archive->In.get(), 0);
    if (archive->Disk && !archive->Headers) {
        const bool rar5 = archive_format(archive->In.get()) == ARCHIVE_FORMAT_RAR_V5;
        archive->Headers.emplace(archive->File.Get(), rar5 ? StoredHeaders::Format::Rar5 : StoredHeaders::Format::Rar4);
    }
    const char* name = archive_entry_pathname(entry);
    const size_t length = name ? std::min(std::strlen(name), sizeof header->FileName - 1) : 0;
    std::memcpy(header->FileName, name ? name : "", length);
    header->FileName[length] = '\0';
    header->UnpSize = archive_entry_size(entry);
    return ERAR_SUCCESS;
}

namespace {

// A failure of the archive's own data is bad data; one on the disk side is anything else. The
// check, when given, sees every block written.
int CopyData(archive* in, archive* disk, DataCheck* check = nullptr)
{
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int read = archive_read_data_block(in, &block, &size, &offset);
        if (read == ARCHIVE_EOF)
            return ERAR_SUCCESS;
        if (Failed(read))
            return ERAR_BAD_DATA;
        if (Failed(archive_write_data_block(disk, block, size, offset)))
            return ERAR_UNKNOWN;
        if (check)
            check->Add(block, size, offset);
    }
}

// libarchive makes a link of any entry that names a link target, whatever its file type says.
bool IsLink(archive_entry* entry)
{
    return archive_entry_filetype(entry) == AE_IFLNK || archive_entry_symlink(entry) || archive_entry_hardlink(entry);
}

// A target must be there and be text in the current locale's encoding, as libarchive's writer
// takes it.
bool IsUsableTarget(const char* target)
{
    std::mbstate_t state {};
    return target && *target && std::mbsrtowcs(nullptr, &target, 0, &state) != size_t(-1);
}

// libarchive makes a plain file of the declared size, never reading the data, of a link entry
// that names no target.
bool NamesUsableTarget(archive_entry* entry)
{
    const char* symlink = archive_entry_symlink(entry);
    const char* hardlink = archive_entry_hardlink(entry);
    return (symlink || hardlink) && (!symlink || IsUsableTarget(symlink)) && (!hardlink || IsUsableTarget(hardlink));
}

// Ends the entry on disk; a failure there counts when the entry has not failed already.
int Finish(archive* disk, int result)
{
    return Failed(archive_write_finish_entry(disk)) && result == ERAR_SUCCESS ? ERAR_UNKNOWN : result;
}

// The folder part of a stored path, with its '/' ("" for none).
std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/') + 1);
}

// The names of a path, without the empty and "." ones, which name nothing.
std::vector<std::string> Names(const std::string& path)
{
    std::vector<std::string> names;
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        std::string name = path.substr(start, end - start);
        start = end + 1;
        if (!name.empty() && name != ".")
            names.push_back(std::move(name));
    }
    return names;
}

// Where libarchive's writer puts an entry stored under `stored`: it drops the empty and "." names,
// so "name/", "name/." and "./name" all land at "name". Empty for an absolute path and for one of
// nothing but such names, which give no place of their own below the current folder.
std::string WrittenPath(const std::string& stored)
{
    if (!stored.empty() && stored.front() == '/')
        return {};
    std::string written;
    for (const std::string& name : Names(stored))
        written += (written.empty() ? "" : "/") + name;
    return written;
}

// Whether `target`, followed from `folder` (a written path below the current folder), leads
// outside the current folder. Its ".." may climb back only over the folders of `folder`, which are
// real folders where the link stands; one after a name of the target itself counts as leading
// outside, since that name may be another link and ".." then climbs from wherever that one points.
bool LeadsOutside(const std::string& folder, const std::string& target)
{
    if (!target.empty() && target.front() == '/')
        return true;
    int depth = 0;
    for (const std::string& name : Names(folder))
        if ((depth += name == ".." ? -1 : 1) < 0)
            return true;
    bool named = false;  // the target has gone down by a name of its own
    for (const std::string& name : Names(target)) {
        if (name != "..") {
            ++depth;
            named = true;
        } else if (named || --depth < 0) {
            return true;
        }
    }
    return false;
}

// A hard link's target is a path from the current folder. link(2) does not follow a symbolic link
// standing there: the new name becomes that same symbolic link, whose target is then read from the
// new name's folder.
bool HardLinkLeadsOutside(const std::string& folder, const char* target)
{
    if (LeadsOutside({}, target))
        return true;
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, error)))
        return false;
    const std::filesystem::path linked = std::filesystem::read_symlink(target, error);
    return error || LeadsOutside(folder, linked.native());
}

// A link must not lead outside the current folder as it will stand on disk, or a later write
// through it lands there; libarchive's secure flags check where a link stands, not where it points.
bool LinkLeadsOutside(const std::string& place, archive_entry* entry)
{
    const std::string folder = FolderOf(place);
    const char* symlink = archive_entry_symlink(entry);
    const char* hardlink = archive_entry_hardlink(entry);
    return (symlink && LeadsOutside(folder, symlink)) || (hardlink && HardLinkLeadsOutside(folder, hardlink));
}

int ExtractDirectoryOrLink(archive* in, archive* disk, archive_entry* entry)
{
    if (IsLink(entry)) {
        const char* stored = archive_entry_pathname(entry);
        const std::string place = WrittenPath(stored ? stored : "");
        if (!NamesUsableTarget(entry) || place.empty() || LinkLeadsOutside(place, entry))
            return ERAR_UNKNOWN;
        // The link is made exactly where it was judged.
        archive_entry_copy_pathname(entry, place.c_str());
    }
    // The secure flags make this refuse an entry that would land outside the current folder.
    if (Failed(archive_write_header(disk, entry)))
        return ERAR_UNKNOWN;
    // A hard link to a regular file may carry the file's data; RAR5 refuses to read any for a
    // directory entry.
    return Finish(disk, archive_entry_filetype(entry) == AE_IFREG ? CopyData(in, disk) : ERAR_SUCCESS);
}

// A file is written under a name of its own beside its place and takes that place only when all
// its data were read and checked against the checksums its header stores, so a damaged entry
// leaves an earlier file there as it was. The secure flags check the folders on the way; they are
// the same for both names.
int ExtractFile(archive* in, archive* disk, archive_entry* entry, const StoredHeader& header)
{
    const char* stored = archive_entry_pathname(entry);
    const std::string place = stored ? stored : "";
    const std::string folder = FolderOf(place);
    const std::string name = place.substr(folder.size());
    if (name.empty() || name == "." || name == "..")
        return ERAR_UNKNOWN;
    const std::string part = folder + ".unpacking-" + std::to_string(getpid());
    // libarchive gives an entry of an archive made on Unix the kind the file-type bits of its mode
    // name. Without them (or with those of a folder, a device, a pipe or a socket) the entry would
    // be created without its data ever being read, so a damaged one would pass as extracted.
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_copy_pathname(entry, part.c_str());
    if (Failed(archive_write_header(disk, entry)))
        return ERAR_UNKNOWN;
    DataCheck check(header);
    int result = Finish(disk, CopyData(in, disk, &check));
    const std::optional<std::int64_t> declaredSize =
        archive_entry_size_is_set(entry) ? std::optional(archive_entry_size(entry)) : std::nullopt;
    if (result == ERAR_SUCCESS && !check.Matches(declaredSize))
        result = ERAR_BAD_DATA;
    if (result == ERAR_SUCCESS && std::rename(part.c_str(), place.c_str()) != 0)
        result = ERAR_UNKNOWN;
    if (result != ERAR_SUCCESS)
        std::remove(part.c_str());
    return result;
}

// Whether libarchive gave the entry the name the header stores, converted as libarchive converts it.
bool SameName(archive_entry* entry, const StoredHeader& header)
{
    const std::unique_ptr<archive_entry, void (*)(archive_entry*)> stored(archive_entry_new(), archive_entry_free);
    if (!stored)
        return false;
    if (header.NameIsUtf8)
        archive_entry_update_pathname_utf8(stored.get(), header.Name.c_str());
    else
        archive_entry_copy_pathname(stored.get(), header.Name.c_str());
    const char* name = archive_entry_pathname(entry);
    const char* storedName = archive_entry_pathname(stored.get());
    return name && storedName && std::strcmp(name, storedName) == 0;
}

// libarchive gives a RAR5 redirection no size and a RAR 4 link none of its own.
bool SameSize(archive_entry* entry, const StoredHeader& header)
{
    if (header.Redirection)
        return !archive_entry_size_is_set(entry);
    const std::uint64_t size = header.LinkTargetAsData ? 0 : header.UnpackedSize;
    return archive_entry_size_is_set(entry) && std::uint64_t(archive_entry_size(entry)) == size;
}

// The header libarchive read for the entry, found where it read it and with the name and size it
// gave the entry; nothing where the two read the archive apart, and the entry cannot be checked.
std::optional<StoredHeader> HeaderOf(const RARArchive& rar, archive_entry* entry)
{
    std::optional<StoredHeader> header = rar.Headers->FileHeaderRead(rar.EntryReadFrom, rar.EntryReadTo);
    if (!header || !SameName(entry, *header) || !SameSize(entry, *header))
        return std::nullopt;
    return header;
}

// An entry's kind follows its header, not the mode libarchive takes it from: a link is a link, a
// folder is one by the header's mark and anything else is a regular file, so that no mode makes
// an entry replace an earlier file without its data being read and checked. One whose header
// names a redirection that libarchive has not made a link of would be written without data of its
// own, and a RAR 4 link whose target does not give its checksum is damaged.
int Extract(RARArchive& rar, archive_entry* entry)
{
    const std::optional<StoredHeader> header = HeaderOf(rar, entry);
    if (!header)
        return ERAR_BAD_DATA;
    if (header->Redirection && !IsLink(entry))
        return ERAR_UNKNOWN;
    if (header->LinkTargetAsData && !rar.Headers->StoredDataMatch(*header))
        return ERAR_BAD_DATA;
    archive* in = rar.In.get();
    archive* disk = rar.Disk.get();
    if (IsLink(entry))
        return ExtractDirectoryOrLink(in, disk, entry);
    if (!header->Directory)
        return ExtractFile(in, disk, entry, *header);
    archive_entry_set_filetype(entry, AE_IFDIR);
    return ExtractDirectoryOrLink(in, disk, entry);
}

} // namespace

int RARProcessFile(RARHandle archive, int operation)
{
    archive_entry* entry = std::exchange(archive->Entry, nullptr);
    if (!entry)
        return ERAR_UNKNOWN;
    if (operation == RAR_SKIP)
        return Failed(archive_read_data_skip(archive->In.get())) ? ERAR_BAD_DATA : ERAR_SUCCESS;
    if (operation == RAR_EXTRACT && archive->Disk)
        return Extract(*archive, entry);
    return ERAR_UNKNOWN;
}

int RARCloseArchive(RARHandle archive)
{
    delete archive;
    return ERAR_SUCCESS;
}
