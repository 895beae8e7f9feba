// Opening the page file: the full path on the disk found, and on a multi-user installation the
// copy of the whole page file into the local cache file, which is then opened instead.
//
// The mount notice is shown only while a copy into the cache runs, and it is closed before
// OpenODFile returns, whether the file was opened or a failure box follows: so no window of
// OpenODFile's stays open, and the view (or the hit-list search) goes on in the window it was
// in. A copy that fails part-way leaves the cache file empty, so that what is left of it can
// never pass for the page file.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/ascii/ascii.h"
#include "viewer/internal.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::unique_ptr<pc::File> page_file;
std::string cache_path;

namespace {

// clang-format off
constexpr std::size_t   kCachePathChars = 64;     // what QV_CACHE may hold
constexpr std::uint32_t kCopyChunkBytes = 60000;  // the copy's transfer block
constexpr int           kNoMemory       = 12;     // FileCopy's "not enough memory"
constexpr std::size_t   kLabelNameChars = 8;      // the jukebox directory: 8.3 of the label
// clang-format on

bool IsJukeboxDrive(char c) {
    const char u = ascii::upper(c);
    return u >= 'A' && u <= 'Z';
}

// Free bytes of the cache file's drive, the first character of cache_path; 0 when that is no
// drive letter or DOS cannot tell.
std::uint32_t CacheDriveFree() {
    const char letter = cache_path.empty() ? '\0' : cache_path[0];
    if (letter < 'A' || letter > 'Z') return 0;
    pc::DiskFree free{};
    if (pc::machine().disk_free(letter - 'A' + 1, free) != 0) return 0;
    return static_cast<std::uint32_t>(free.avail_clusters) * free.sectors_per_cluster *
           free.bytes_per_sector;
}

// The failure box of OpenODFile, then the abort flag.
void Fail(const std::string& first_line) {
    msg_text = first_line;
    MessageWindow(msg_text, msg_exit, msg_frame_attr, msg_text_attr);
    SetAbort(1);
}

// The copy's transfer block: one of the wanted size, else the largest the heap still offers.
std::unique_ptr<pc::Byte[]> AllocateBlock(std::uint32_t& size) {
    for (std::uint32_t want = size; want > 0; want /= 2) {
        std::unique_ptr<pc::Byte[]> block(new (std::nothrow) pc::Byte[want]);
        if (block) {
            size = want;
            return block;
        }
    }
    size = 0;
    return nullptr;
}

// Empties a destination that a failed copy has written into.
void EmptyFile(std::string_view path) {
    int error = 0;
    if (std::unique_ptr<pc::File> f =
            pc::machine().open(path, pc::OpenMode::Write, pc::Translation::Binary, error))
        f->close();
}

// The copy's loop: 0, or the DOS error of the read or write that failed.
int CopyBlocks(pc::File& source, pc::File& destination, std::uint32_t block_bytes,
               pc::Byte* block) {
    for (;;) {
        const std::size_t got = source.read(std::span(block, block_bytes));
        if (source.error() != 0) return source.error();
        if (got == 0) return 0;
        const std::size_t put = destination.write(std::span<const pc::Byte>(block, got));
        if (put < got)
            return destination.error() != 0 ? destination.error() : pc::doserr::kDiskFull;
    }
}

// FileCopy from a source already open: the whole copy inside the host where the DOS layer can
// make it so, else by blocks read and written. Closes the source.
int CopyInto(pc::File& in, std::string_view destination) {
    int error = 0;
    std::unique_ptr<pc::File> out =
        pc::machine().open(destination, pc::OpenMode::Write, pc::Translation::Binary, error);
    if (!out) return error != 0 ? error : pc::doserr::kAccessDenied;

    int rc = 0;
    if (const std::optional<std::int64_t> copied = out->copy_from(in)) {
        rc = in.error() != 0 ? in.error() : out->error();
    } else {
        const std::int64_t length = in.length();
        if (length <= 0) return out->close();  // an empty page file gives an empty cache file
        std::uint32_t block_bytes =
            length < kCopyChunkBytes ? static_cast<std::uint32_t>(length) : kCopyChunkBytes;
        std::unique_ptr<pc::Byte[]> block = AllocateBlock(block_bytes);
        rc = block ? CopyBlocks(in, *out, block_bytes, block.get()) : kNoMemory;
    }
    in.close();
    const int closed = out->close();
    if (rc == 0) rc = closed;
    if (rc != 0) EmptyFile(destination);
    return rc;
}

}  // namespace

void OpenODFile() {
    std::string path = drive_spec;
    if (IsJukeboxDrive(drive[0])) {
        path += "\\";
        path += volume_label.substr(0, kLabelNameChars);
        path += ".";
        path += volume_label.substr(std::min(volume_label.size(), kLabelNameChars), 3);
    }
    path += od_path.clipped();
    od_path = path;

    bool copied = false;
    if (IsMultiUser() != 0) {
        const char* value = std::getenv("QV_CACHE");
        cache_path = value != nullptr ? value : "";
        cache_path = ascii::upper(cache_path);
        // A path longer than the variable may hold is not cut into another path.
        if (cache_path.empty() || cache_path.size() > kCachePathChars) {
            Fail("Environmental variable needs to be set (QV_CACHE=) --> Func(OpenODFile)");
            return;
        }
        const std::uint32_t free_bytes = CacheDriveFree();
        // The page file is opened once, for the copy: its open tells what a find-first would
        // (there, and how long); only a page file that will not open is looked for, to tell a
        // missing one from one that is there but cannot be read.
        int error = 0;
        std::unique_ptr<pc::File> source =
            pc::machine().open(path, pc::OpenMode::Read, pc::Translation::Binary, error);
        std::int64_t size = source ? source->length() : -1;
        if (!source) {
            pc::FindData found;
            if (pc::machine().find_first(path, pc::kAttrNormal, found) != 0) {
                Fail(Sprintf("%s: ODT file NOT found --> Func(OpenODFile)", path.c_str()));
                return;
            }
            size = found.size;
        }
        if (size > static_cast<std::int64_t>(free_bytes)) {
            Fail(Sprintf("%s: ODT file too large to copy --> Func(OpenODFile)", path.c_str()));
            return;
        }
        ShowMountMessage();
        if ((source       ? CopyInto(*source, cache_path)
             : error != 0 ? error
                          : pc::doserr::kFileNotFound) != 0) {
            CloseWindow();
            Fail(Sprintf("QV_CACHE file %s failed during copy --> Func(OpenODFile)",
                         cache_path.c_str()));
            return;
        }
        od_path = cache_path;
        copied = true;
    }

    const std::string opened(od_path.clipped());
    int error = 0;
    page_file = pc::machine().open(opened, pc::OpenMode::Read, pc::Translation::Binary, error);
    if (copied) CloseWindow();
    if (!page_file) {
        Fail(Sprintf("ODT file %s could not be opened --> Func(OpenODFile)", opened.c_str()));
        return;
    }
    screen_state.cur_attr = screen_state.normal_attr;
}

std::int16_t IsMultiUser() {
    sql::select_into(" select * from sys_def where sys_def . multiuser = 1", {}, {});
    return sql::sqlca.sqlcode == sql::kNotFound ? 0 : 1;
}

void ShowMountMessage() {
    OpenWindow(9, 11, 61, 3, kSingleBorder, "", frame_attr, window_attr);
    WinPrintAt(4, 2, "Please wait, mounting disk <           > in jukebox < >");
    screen_state.cur_attr = BrightWhite();
    WinPrintAt(32, 2, od_label.view());
    WinPrintAt(57, 2, drive.view());
    SetCursorType(0);
    // The copy that follows reads no key: the notice is shown now, for the time it runs.
    pc::machine().present();
}

int FileCopy(std::string_view source, std::string_view destination) {
    int error = 0;
    std::unique_ptr<pc::File> in =
        pc::machine().open(source, pc::OpenMode::Read, pc::Translation::Binary, error);
    if (!in) return error != 0 ? error : pc::doserr::kFileNotFound;
    return CopyInto(*in, destination);
}
