// Page reading and the page index: one page of the page file into the page buffer (blank runs
// expanded in the compressed form), the document's start, and where each of its pages begins.
//
// Page files are written outside the system, so nothing here trusts them: a line is cut at 160
// characters, a page at 79 lines, a compressed run at the line's end, and a file that ends
// anywhere (inside a run, inside a line, before the document's first page) ends the page there.
//
// A read that fails is no end of the file: when the file reports an error where the page reader
// meets its end (a disk taken out of its drive, a read fault), or when a document whose pages
// the index has found ends before them (the file cut short under the view), ReadPage shows its
// box, closes the page file and sets the abort flag, so that no page is ever shown or printed
// blank in place of the page the file no longer gives.
//
// The page file is read through a read-ahead buffer of our own, so that indexing a long document
// costs one block read per 64 KiB instead of one call per byte, and a page costs no call to the
// file but the block reads. Everybody else positions the page file with seek() and asks it
// tell() and at_end() as before: every read starts at the file's position and leaves the file
// standing right after the bytes it took (and at its end when the read met the end).
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "viewer/byte_blocks.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

PageRecord PageBuffer{};
std::array<std::int32_t, kMaxPages> page_index{};
std::int32_t page_count = 0;

namespace {

using blocks::AnySet;
using blocks::Block;
using blocks::BlockOf;
using blocks::FirstSet;
using blocks::kBlockBytes;
using blocks::LoadBlock;
using blocks::StoreBlock;

// ---------------------------------------------------------------------------------------------
// Read-ahead over the page file
// ---------------------------------------------------------------------------------------------

// clang-format off
constexpr std::size_t kReadAheadBytes  = 64 * 1024;  // one block read of the page file
constexpr std::size_t kHeaderLineChars = 254;        // a header line is read as plain text
constexpr pc::Byte    kLineFeed        = '\n';
constexpr pc::Byte    kFormFeed        = '\f';
constexpr int         kRunOfZero       = 26;         // count byte 0 stands for 26 blanks
constexpr int         kRunOf255        = 32;         // count byte 255 stands for 32 blanks
constexpr int         kLoadingWindowFrom = 15;       // documents of more pages show the counter
// clang-format on

// The blanks a compressed run's count byte stands for.
constexpr std::array<std::uint8_t, 256> kRunBlanks = [] {
    std::array<std::uint8_t, 256> blanks{};
    for (std::size_t count = 0; count < blanks.size(); ++count)
        blanks[count] = static_cast<std::uint8_t>(count);
    blanks[0] = kRunOfZero;
    blanks[255] = kRunOf255;
    return blanks;
}();

// The bytes of the page file from some position on, read a block at a time.
class PageFileReader {
public:
    // Starts reading at the file's position. What is already buffered serves again only when
    // the read goes on exactly where the last one left this same file (the index, a search, the
    // hit-list search read page after page) and some of it is left; any other position starts
    // afresh, so that a file positioned by someone else is never read from an old buffer. A file
    // opened anew starts afresh through forget(), which GotoDocStart calls for every document;
    // and a read that has taken the whole buffer asks the file again, so that a file opened anew
    // at the address and position where an empty one stood is read as it is now.
    void begin(pc::File& file) {
        const std::int64_t at = file.tell();
        const std::int64_t end = start_ + static_cast<std::int64_t>(length_);
        const bool goes_on = &file == file_ && at == left_at_ && at >= start_ &&
                             (at < end || (at == end && !ended_));
        if (goes_on) {
            pos_ = static_cast<std::size_t>(at - start_);
            return;
        }
        file_ = &file;
        start_ = at < 0 ? 0 : at;
        length_ = pos_ = 0;
        ended_ = failed_ = false;
        feed_from_ = kNoSearch;
    }
    // Leaves the file at the position after the bytes taken, and at its end when `met_end`.
    void finish(bool met_end) {
        if (file_ == nullptr) return;
        left_at_ = position();
        file_->seek(left_at_);
        if (met_end) file_->get_byte();  // a read at the end makes the file report its end
    }
    // Gives back what was taken since `at` and leaves the file there as finish() does, when
    // the buffer still holds `at`; false when it does not (a read went on into the next block).
    bool give_back_to(std::int64_t at) {
        if (file_ == nullptr || at < start_ || at > position()) return false;
        pos_ = static_cast<std::size_t>(at - start_);
        finish(false);
        return true;
    }
    // Forgets the buffer: the next read starts from the file itself.
    void forget() {
        file_ = nullptr;
        left_at_ = -1;
    }

    std::int64_t position() const { return start_ + static_cast<std::int64_t>(pos_); }
    // Whether the end of the bytes buffered is where a read of the file failed, not its end.
    bool failed() const { return failed_; }

    // The next byte, or -1 at the end of the file.
    int get() {
        if (pos_ == length_ && !refill()) return -1;
        return buffer_[pos_++];
    }

    // Compressed text: bytes up to and including the next line feed into `out` until it holds
    // `max` characters, a 0 and a count standing for a run of blanks (cut where the line is
    // full). Returns the count; `met_end` tells whether the file ended before the line did,
    // also inside a run; `feed` is false only when no form feed was among the characters stored
    // (the caller looks at the line). What `out` holds after the count is left undefined (the
    // caller ends the line there).
    std::size_t compressed_line(char* out, std::size_t max, bool& met_end, bool& feed) {
        const Block zeros = BlockOf(0);
        const Block feeds = BlockOf(kLineFeed);
        const Block forms = BlockOf(kFormFeed);
        const Block blanks = BlockOf(' ');
        std::size_t n = 0;
        bool stored_feed = false;  // kept apart from `out`, which could alias `feed`
        met_end = false;
        while (n < max) {
            // The common path, away from the ends of the line and of the buffer.
            {
                const pc::Byte* from = buffer_.data() + pos_;
                char* to = out + n;
                const bool line_end =
                    expand_blocks(from, buffer_.data() + length_, to, out + max, stored_feed);
                pos_ = static_cast<std::size_t>(from - buffer_.data());
                n = static_cast<std::size_t>(to - out);
                if (line_end) break;
            }
            if (n >= max) break;
            if (pos_ == length_ && !refill()) {
                met_end = true;
                break;
            }
            // The same near the ends of the line and of the buffer: a block at a time (each
            // stored whole, inside the line), then byte by byte.
            const pc::Byte* from = buffer_.data() + pos_;
            const std::size_t take = std::min(max - n, length_ - pos_);
            char* const to = out + n;
            std::size_t k = 0;
            int stop = -1;  // the byte that ended them: 0 or a line feed
            for (; k + kBlockBytes <= take; k += kBlockBytes) {
                const Block bytes = LoadBlock(from + k);
                const Block stops = (bytes == zeros) | (bytes == feeds);
                const Block forms_here = bytes == forms;
                StoreBlock(to + k, bytes);
                if (AnySet(stops)) {
                    const std::size_t j = FirstSet(stops);
                    if (AnySet(forms_here) && FirstSet(forms_here) < j) stored_feed = true;
                    k += j;
                    stop = from[k];
                    break;
                }
                stored_feed |= AnySet(forms_here);
            }
            if (stop < 0) {
                for (; k < take; ++k) {
                    const pc::Byte b = from[k];
                    if (b == 0 || b == kLineFeed) {
                        stop = b;
                        break;
                    }
                    stored_feed |= b == kFormFeed;
                    to[k] = static_cast<char>(b);
                }
            }
            n += k;
            pos_ += k;
            if (stop < 0) continue;  // the line is full, or the block ends
            if (stop == kLineFeed) {
                out[n++] = static_cast<char>(kLineFeed);
                ++pos_;
                break;
            }
            ++pos_;  // the run's 0
            const int count = get();
            if (count < 0) {  // a run whose count the file no longer holds
                met_end = true;
                break;
            }
            const std::size_t run =
                std::min<std::size_t>(kRunBlanks[static_cast<std::size_t>(count)], max - n);
            // Whole blocks of blanks while they stay inside the line.
            const std::size_t whole = (run + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
            if (n + whole <= max) {
                for (std::size_t x = 0; x < run; x += kBlockBytes) StoreBlock(out + n + x, blanks);
            } else {
                std::memset(out + n, ' ', run);
            }
            n += run;
        }
        feed = stored_feed;
        return n;
    }

    // Plain text: the bytes up to and including the next line feed, at most `max` of them, into
    // `out`. Returns the count; `met_end` tells whether the file ended before the line did,
    // `feed` whether a form feed was among the bytes taken.
    [[gnu::always_inline]] std::size_t line(char* out, std::size_t max, bool& met_end, bool& feed) {
        std::size_t n = 0;
        met_end = feed = false;
        while (n < max) {
            if (pos_ == length_ && !refill()) {
                met_end = true;
                break;
            }
            const std::size_t take = std::min(max - n, length_ - pos_);
            const pc::Byte* from = buffer_.data() + pos_;
            bool lf = false;
            const std::size_t used = line_chunk(from, take, out + n, lf);
            feed |= next_feed(pos_) < pos_ + used;
            n += used;
            pos_ += used;
            if (lf) break;
        }
        return n;
    }

private:
    static constexpr std::size_t kNoSearch = SIZE_MAX;  // feed_from_: nothing searched yet

    // Compressed text while the buffer holds two quads from `from` and the line has room for
    // a quad at `to`: a quad of the buffer at a time, its runs and its line feed found from
    // the quad's byte masks, so that a run costs no test of the ends and no test of the bytes
    // after it. Each piece of text between runs is stored as the two blocks (four for a longer
    // piece) that begin with it, each run as two blocks of blanks (a longer run with memset),
    // and the room of a quad at every piece keeps all of them inside the line: nothing lands
    // in the next one. Moves `from` and `to` past what it took and stored, sets `feed` where a
    // quad it took from holds a form feed, and returns true after the line feed; else the
    // caller goes on from there (near an end, with the tests of the ends). Pointers of its own,
    // as `to` could alias the reader.
    static bool expand_blocks(const pc::Byte*& from_ref, const pc::Byte* from_end, char*& to_ref,
                              char* to_end, bool& feed) {
        // clang-format off
        constexpr auto           kQuad     = static_cast<unsigned>(blocks::kQuadBytes);
        constexpr auto           kTwo      = static_cast<unsigned>(2 * kBlockBytes);
        constexpr std::ptrdiff_t kAhead    = 2 * kQuad;  // a quad and the loads past it
        constexpr std::ptrdiff_t kRoom     = kQuad;      // a piece of two blocks and a run
        // clang-format on
        const Block blanks = BlockOf(' ');
        const pc::Byte* from = from_ref;
        char* to = to_ref;
        bool stored_feed = false;
        bool line_end = false;
        bool leave = false;  // the line ended, or an end of the line or the buffer is near
        while (!leave && from_end - from >= kAhead) {
            const blocks::Quad quad = blocks::LoadQuad(from);
            // The 0s and line feeds, but a 0 in the quad's last byte, whose count stands
            // beyond it: the next quad takes that one.
            std::uint64_t stops = blocks::QuadMask(quad, 0, kLineFeed);
            if (from[kQuad - 1] == 0) stops &= ~(std::uint64_t{1} << (kQuad - 1));
            unsigned piece = 0;  // where the text not yet stored begins
            unsigned used = 0;   // the bytes of the quad taken
            for (;;) {
                if (to_end - to < kRoom) {
                    used = piece;
                    leave = true;
                    break;
                }
                const auto j = static_cast<unsigned>(std::countr_zero(stops));  // 64: none
                if (j >= kQuad || from[j] == kLineFeed) {
                    // The line feed, stored with the text; or the quad's end, before a 0 in
                    // its last byte that no run has taken as its count.
                    const unsigned text_end = j < kQuad                               ? j + 1
                                              : from[kQuad - 1] == 0 && piece < kQuad ? kQuad - 1
                                                                                      : kQuad;
                    for (unsigned k = 0; k < text_end - piece; k += kBlockBytes)
                        StoreBlock(to + k, LoadBlock(from + piece + k));
                    to += text_end - piece;
                    used = text_end;
                    line_end = leave = j < kQuad;
                    break;
                }
                // The text before a run at j, whose count stands at j + 1 inside the quad.
                const unsigned text = j - piece;
                StoreBlock(to, LoadBlock(from + piece));
                StoreBlock(to + kBlockBytes, LoadBlock(from + piece + kBlockBytes));
                if (text > kTwo) {
                    StoreBlock(to + kTwo, LoadBlock(from + piece + kTwo));
                    StoreBlock(to + kTwo + kBlockBytes,
                               LoadBlock(from + piece + kTwo + kBlockBytes));
                    if (to_end - to - text < kTwo) {  // the run is taken with the tests of the ends
                        to += text;
                        used = j;
                        leave = true;
                        break;
                    }
                }
                to += text;
                std::size_t run = kRunBlanks[from[j + 1]];
                StoreBlock(to, blanks);
                StoreBlock(to + kBlockBytes, blanks);
                if (run > kTwo) {
                    run = std::min<std::size_t>(run, static_cast<std::size_t>(to_end - to));
                    std::memset(to + kTwo, ' ', run - kTwo);
                }
                to += run;
                stops &= (~std::uint64_t{0} << (j + 1)) << 1;  // past the count
                piece = j + 2;
            }
            // A form feed in the quad: a page has one, so one test of the quad serves, and
            // the caller looks for it in the line (it may stand in a run's count or after the
            // line's end).
            stored_feed |= blocks::QuadHolds(quad, kFormFeed);
            from += used;
        }
        from_ref = from;
        to_ref = to;
        feed |= stored_feed;
        return line_end;
    }
    // Copies the bytes of `from` up to and including the first line feed, at most `take` of
    // them, to `to`, a block at a time; returns the count, `lf` whether it ends at a line feed.
    // Only the bytes counted are written.
    static std::size_t line_chunk(const pc::Byte* from, std::size_t take, char* to, bool& lf) {
        const Block feeds = BlockOf(kLineFeed);
        std::size_t k = 0;
        for (; k + kBlockBytes <= take; k += kBlockBytes) {
            const Block bytes = LoadBlock(from + k);
            const Block hit = bytes == feeds;
            if (AnySet(hit)) {
                lf = true;
                return finish_chunk(from, k + FirstSet(hit) + 1, to, k);
            }
            StoreBlock(to + k, bytes);
        }
        std::size_t used = take;
        for (std::size_t j = k; j < take; ++j)
            if (from[j] == kLineFeed) {
                lf = true;
                used = j + 1;
                break;
            }
        return finish_chunk(from, used, to, k);
    }
    // Copies what line_chunk has not yet stored of `used` bytes (from `stored` on); returns used.
    static std::size_t finish_chunk(const pc::Byte* from, std::size_t used, char* to,
                                    std::size_t stored) {
        if (used >= kBlockBytes) {
            // The last block of the line, overlapping what is stored already with the same bytes.
            StoreBlock(to + used - kBlockBytes, LoadBlock(from + used - kBlockBytes));
        } else {
            std::memcpy(to + stored, from + stored, used - stored);
        }
        return used;
    }

    // Where the first form feed at or after buffer_[from] stands, length_ when there is none.
    // A page has one form feed in thousands of bytes: one search of the buffer serves every
    // line up to it.
    std::size_t next_feed(std::size_t from) {
        if (from < feed_from_ || from > feed_at_) {
            const void* feed = std::memchr(buffer_.data() + from, kFormFeed, length_ - from);
            feed_at_ =
                feed ? static_cast<std::size_t>(static_cast<const pc::Byte*>(feed) - buffer_.data())
                     : length_;
            feed_from_ = from;
        }
        return feed_at_;
    }

    // Reads the next block after what is buffered; false at the end of the file.
    bool refill() {
        if (file_ == nullptr || ended_) return false;
        start_ += static_cast<std::int64_t>(length_);
        length_ = pos_ = 0;
        feed_from_ = kNoSearch;
        // The file stands where the last read left it, which may lie before the buffer's end.
        if (file_->tell() != start_) file_->seek(start_);
        length_ = file_->read(std::span(buffer_.data(), buffer_.size()));
        if (length_ < buffer_.size()) {  // the end of the file, or a read that failed there
            ended_ = true;
            failed_ = file_->error() != 0;
        }
        return length_ > 0;
    }

    pc::File* file_ = nullptr;           // the file the buffer holds
    std::int64_t left_at_ = -1;          // where the last read left it
    std::int64_t start_ = 0;             // file position of buffer_[0]
    std::size_t length_ = 0;             // bytes buffered
    std::size_t pos_ = 0;                // next byte to take
    bool ended_ = false;                 // the buffer reaches the file's end
    bool failed_ = false;                // ... where a read failed
    std::size_t feed_from_ = kNoSearch;  // where the last search began
    std::size_t feed_at_ = 0;            // what it found: see next_feed
    std::array<pc::Byte, kReadAheadBytes> buffer_{};
};

PageFileReader reader;

// Where the pages that the index found end: the start of the document's last page (all pages
// before it were read whole), or -1 while no index of the open page file stands.
std::int64_t indexed_end = -1;

// Whether the application's page files store blank runs compressed ("Y" or "y").
bool compressed_form() {
    const std::string_view flag = compress.view();
    return !flag.empty() && (flag[0] == 'Y' || flag[0] == 'y');
}

// The loading window's counter, as "  %ld" writes it, in `text`: formatted at every page read,
// so without the C library's formatting.
std::string_view PageCounter(std::int32_t page, std::array<char, 16>& text) {
    text[0] = text[1] = ' ';
    const std::to_chars_result written =
        std::to_chars(text.data() + 2, text.data() + text.size(), page);
    return {text.data(), static_cast<std::size_t>(written.ptr - text.data())};
}

// Whether the first `n` characters of a stored line hold a form feed in the line's text, which
// a NUL ends.
bool HoldsFormFeed(const TextLine& line, std::size_t n) {
    const void* feed = std::memchr(line.data(), kFormFeed, n);
    if (feed == nullptr) return false;
    return std::memchr(line.data(), '\0',
                       static_cast<std::size_t>(static_cast<const char*>(feed) - line.data())) ==
           nullptr;
}

// Whether a read that met the end of the page file met a failure instead: a read the file
// refused, or an end before the pages the index found.
bool EndIsFailure() {
    if (reader.failed()) return true;
    return indexed_end >= 0 && page_file->length() < indexed_end;
}

// The failure of a page read: its box, the page file closed, the abort flag.
void FailRead(const std::string& first_line) {
    msg_text = first_line;
    MessageWindow(msg_text, msg_exit, msg_frame_attr, msg_text_attr);
    reader.forget();
    indexed_end = -1;
    page_file.reset();
    SetAbort(1);
}

void FailUnreadable() {
    const std::string path(od_path.clipped());
    FailRead(Sprintf("ODT file %s could not be read --> Proc(ReadPage)", path.c_str()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 5. Page reading
// ---------------------------------------------------------------------------------------------

std::int16_t ReadPage() {
    for (TextLine& line : PageBuffer.page_lines) line[0] = '\0';
    PageBuffer.eof_flag = 0;
    int i = 0;
    if (!page_file) {  // a page file closed by an earlier failure reads as an empty file
        PageBuffer.eof_flag = 1;
        PageBuffer.line_count = 1;
        return PageBuffer.line_count;
    }
    reader.begin(*page_file);
    const bool compressed = compressed_form();
    bool form_feed = false;
    while (PageBuffer.eof_flag == 0 && !form_feed && i < kPageLines) {
        TextLine& line = PageBuffer.page_lines[static_cast<std::size_t>(i)];
        bool met_end = false, feed = false;
        const std::size_t n = compressed
                                  ? reader.compressed_line(line.data(), kLineChars, met_end, feed)
                                  : reader.line(line.data(), kLineChars, met_end, feed);
        line[n] = '\0';
        if (met_end) PageBuffer.eof_flag = 1;
        // A NUL ends the line's text, for the form-feed test as for every later use.
        form_feed = feed && HoldsFormFeed(line, n);
        ++i;
    }
    PageBuffer.line_count = static_cast<std::int16_t>(i);
    if (PageBuffer.eof_flag != 0 && EndIsFailure()) {
        FailUnreadable();
        return PageBuffer.line_count;
    }
    reader.finish(PageBuffer.eof_flag != 0);
    if (i >= kPageLines)
        FailRead(Sprintf("Total Data Lines Exceeds %d. --> Proc(ReadPage)", kPageLines));
    return PageBuffer.line_count;
}

void GotoDocStart() {
    // The file has just been opened: nothing read from it counts yet, and no page read of an
    // earlier document may tell this one that it is at its end.
    reader.forget();
    indexed_end = -1;
    PageBuffer.eof_flag = 0;
    if (!page_file) return;
    for (int k = 1; k < od_doc_offset && PageBuffer.eof_flag == 0; ++k) {
        ReadPage();
        if (abort_flag != 0) return;
    }
    const std::int64_t start = page_file->tell();
    reader.begin(*page_file);
    std::array<char, kHeaderLineChars + 1> first{};
    bool met_end = false, feed = false;
    const std::size_t n = reader.line(first.data(), kHeaderLineChars, met_end, feed);
    first[n] = '\0';
    if (met_end && reader.failed()) {
        FailUnreadable();
        return;
    }
    if (std::string_view(first.data()).find(app_code.clipped()) != std::string_view::npos) {
        std::array<char, kHeaderLineChars + 1> second{};
        bool second_end = false;
        reader.line(second.data(), kHeaderLineChars, second_end, feed);
        if (second_end && reader.failed()) {
            FailUnreadable();
            return;
        }
        reader.finish(met_end || second_end);
        return;
    }
    // The first line is the document's: it is read again as the first page's, from the buffer
    // when it still holds it.
    if (!reader.give_back_to(start)) {
        reader.forget();
        page_file->seek(start);
    }
}

// ---------------------------------------------------------------------------------------------
// 6. The page index
// ---------------------------------------------------------------------------------------------

void IndexPages() {
    GotoDocStart();
    if (abort_flag != 0 || !page_file) return;
    page_index[0] = static_cast<std::int32_t>(page_file->tell());
    std::int32_t i = 1;
    const bool loading_window = page_count > kLoadingWindowFrom;
    if (loading_window) {
        OpenWindow(23, 11, 36, 3, kSingleBorder, "", frame_attr, window_attr);
        WinPrintAt(2, 2, "Please wait, loading page:");
        screen_state.cur_attr = BrightWhite();
    }
    std::array<char, 16> counter{};
    while (i < page_count && PageBuffer.eof_flag == 0 && i < kMaxPages) {
        if (EscPressed()) {
            SetAbort(1);
            break;
        }
        if (loading_window) WinPrintAt(28, 2, PageCounter(i + 1, counter));
        ReadPage();
        if (abort_flag != 0) {
            if (loading_window) CloseWindow();
            return;
        }
        page_index[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(page_file->tell());
        ++i;
    }
    if (loading_window) {
        CloseWindow();
        screen_state.cur_attr = screen_state.normal_attr;
    }
    page_count = i;
    if (abort_flag != 0) return;  // Esc: the view ends, page 1 is not needed
    indexed_end = page_index[static_cast<std::size_t>(i - 1)];
    page_file->seek(page_index[0]);
    ReadPage();
}

void ReadPageAt(std::int32_t page) {
    reader.forget();  // from the file itself: a disk taken out since the last read shows now
    ReadNextPageAt(page);
}

void ReadNextPageAt(std::int32_t page) {
    if (page_file) page_file->seek(page_index[static_cast<std::size_t>(page - 1)]);
    ReadPage();
}
