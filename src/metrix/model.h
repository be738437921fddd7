// The converter's model: settings, characters and the tables every step of a conversion reads
// and fills. The converter runs one conversion per process, so its state is process-global, as
// plain records and fixed 256-entry tables indexed by character code.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iosfwd>
#include <iterator>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "metrix/messages.h"
#include "texfont/lig_ops.h"

namespace metrix {

// ---- settings (command line) ------------------------------------------------------------------

/// The command-line settings, filled by `parse_args` and read by every step.
struct conversion_options {
    std::string afm_name;     ///< as typed, ".afm" appended when it has no suffix
    std::string output_base;  ///< TFM name without directory and suffix
    std::string title_text;   ///< program name, AFM argument and the option words
    int vpl_level = 0;        ///< 0 no VPL, 1 plain, 2 or more with small caps
    bool octal_codes = false;
    bool only_encoded = false;
    float efactor = 1.0f;
    std::optional<std::string> efactor_text;  ///< the -e argument exactly as typed
    float slant = 0.0f;
    std::optional<std::string> slant_text;  ///< the -s argument exactly as typed
    float smallcaps_scale = 0.8f;
    std::optional<std::string> ps_encoding_file;
    std::optional<std::string> out_encoding_file;
    bool install = false;  ///< -a: the outputs go into the texmf tree of TEXMFHOME
    std::string tfm_name;  ///< the TFM file's name as the outputs use it
    /// The font program that the map line names last (" <FILE"), when there is one.
    std::optional<std::string> font_file;
    bool font_file_input = false;  ///< the first argument names an OpenType or TrueType file
    /// The output streams the writers write into. They are temporaries beside the final files;
    /// the driver checks every write, and only a successful run renames them into place, so the
    /// writers need neither flush nor close them.
    std::FILE *tfm_file = nullptr;
    std::FILE *vpl_file = nullptr;
    bool virtual_font_files = false;  ///< -F: the VF file and its TFM file too
    std::string vpl_name;             ///< the VPL file's name (the last -v or -V)
    std::FILE *vf_file = nullptr;     ///< with -F
    std::FILE *vf_tfm_file = nullptr;
    /// -f and -l, for font-file input: the GSUB features turned on (tags of four bytes), liga
    /// and kern, and the language system (tags of four bytes; empty for the default).
    std::vector<std::string> features;
    bool liga = true;
    bool kern = true;
    std::string script, language;
    bool feature_options_given = false;  ///< -f or -l was given
};

extern conversion_options options;

// ---- characters -------------------------------------------------------------------------------

struct adobe_char;

/// A ligature of the character that holds it with `successor`.
struct lig_entry {
    std::string successor;
    std::string substitute;
    int16_t operation = 0;  ///< index into lig_op_symbols / lig_op_keywords
    int16_t boundary = 0;   ///< 1 when the successor is the right boundary "||"
};

/// Memory for the records of a conversion, which live until the process ends: it comes from
/// large blocks that never return to the system. No memory left is "! out of memory".
void *lasting_allocate(size_t bytes, size_t alignment);
/// Gives back a block of lasting_allocate for a later request of the same size.
void lasting_release(void *block, size_t bytes);

/// An allocator from lasting_allocate, for the large tables of a conversion. Memory given back
/// serves later requests of the same size only; it never returns to the system.
template <class T>
struct lasting_allocator {
    using value_type = T;
    lasting_allocator() = default;
    template <class U>
    lasting_allocator(const lasting_allocator<U> &) {}
    T *allocate(size_t n) { return static_cast<T *>(lasting_allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T *p, size_t n) { lasting_release(p, n * sizeof(T)); }
    friend bool operator==(const lasting_allocator &, const lasting_allocator &) { return true; }
};

/// A glyph name as kern pairs hold it: one pointer to a copy of the text in a store that lasts
/// as long as the process (the converter frees nothing before it ends). A large font has
/// hundreds of thousands of pairs, and a string of its own per pair would double their size.
class glyph_name {
  public:
    glyph_name() : glyph_name(std::string_view()) {}
    // Implicit, as for strings: kern pairs are written with their names as text.
    glyph_name(std::string_view text);
    glyph_name(const char *text) : glyph_name(std::string_view(text)) {}
    glyph_name(const std::string &text) : glyph_name(std::string_view(text)) {}
    /// The name of `size` bytes at `text` where it lies (in the text of an input file that
    /// lasts as long as the model), without a copy: its size goes into the 4 bytes before it
    /// and a zero into the byte after it, which must be the caller's to overwrite.
    static glyph_name in_place(char *text, size_t size);

    std::string_view view() const {
        const char *text = address();
        uint32_t size = 0;
        std::memcpy(&size, text - sizeof size, sizeof size);  // stored just before the text
        return {text, size};
    }
    operator std::string_view() const { return view(); }

    friend bool operator==(const glyph_name &a, const glyph_name &b) {
        return a.address() == b.address() || a.view() == b.view();
    }
    friend bool operator==(const glyph_name &a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const glyph_name &a, const char *b) { return a.view() == b; }
    friend bool operator==(const glyph_name &a, const std::string &b) { return a.view() == b; }
    friend std::string operator+(const glyph_name &a, const char *b) {
        return std::string(a.view()) + b;
    }
    friend std::string operator+(const glyph_name &a, const std::string &b) {
        return std::string(a.view()) + b;
    }
    friend std::ostream &operator<<(std::ostream &out, const glyph_name &name);

  private:
    struct unset {};
    explicit glyph_name(unset) : text_() {}
    const char *address() const {
        const char *text;
        std::memcpy(&text, text_, sizeof text);
        return text;
    }

    // The address kept as bytes of 4-byte alignment, so that a kern pair (a name and an
    // amount) takes 12 bytes, not 16: a large font has hundreds of thousands of them.
    alignas(4) unsigned char text_[sizeof(const char *)];
};

/// A kern pair with the holding character on the left.
struct kern_entry {
    glyph_name successor;
    int amount = 0;  ///< already transformed
};
static_assert(sizeof(kern_entry) <= 12, "a kern pair takes 12 bytes");

/// Room for the kern pairs an AFM file announces (StartKernPairs): their lists are cut from
/// one block, and a list whose pairs come together in the file (as they are grouped by their
/// left character) grows in place there, without a copy. Lists beyond it take lasting memory.
void reserve_kern_pairs(size_t count);
/// Room in the name index for the characters an AFM file announces (StartCharMetrics).
void reserve_chars(size_t count);

/// The kern pairs of one character, newest first, as one flat array: a large font has hundreds
/// of thousands of them.
class kern_list {
  public:
    using value_type = kern_entry;
    using iterator = std::reverse_iterator<kern_entry *>;
    using const_iterator = std::reverse_iterator<const kern_entry *>;

    kern_list() = default;
    kern_list(const kern_list &other) { *this = other; }
    kern_list &operator=(const kern_list &other);
    kern_list(kern_list &&other) noexcept { swap(other); }
    kern_list &operator=(kern_list &&other) noexcept {
        swap(other);
        return *this;
    }

    iterator begin() { return iterator(data_ + size_); }
    iterator end() { return iterator(data_); }
    const_iterator begin() const { return const_iterator(data_ + size_); }
    const_iterator end() const { return const_iterator(data_); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    kern_entry &front() { return data_[size_ - 1]; }
    const kern_entry &front() const { return data_[size_ - 1]; }

    void push_front(kern_entry kern) {
        if (size_ == capacity_)
            grow();
        data_[size_++] = kern;
    }
    void clear() { size_ = 0; }
    /// Removes the pairs that `pred` holds for; the others keep their order.
    template <class Pred>
    void remove_if(Pred pred) {
        size_ = static_cast<uint32_t>(std::remove_if(data_, data_ + size_, pred) - data_);
    }

  private:
    void grow();
    void swap(kern_list &other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    kern_entry *data_ = nullptr;  // oldest first; lasting memory, never freed
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
};

/// A part of a composite character.
struct pcc_entry {
    std::string name;
    int dx = 0;  ///< transformed
    int dy = 0;
};

/// A character that takes over the kerns of the character whose `kern_like` holds it.
struct kern_alias {
    adobe_char *character = nullptr;
};

/// A character's box as the steps read it: llx and urx transformed, lly at most 0, ury at
/// least 0.
struct char_box {
    int llx = 0, lly = 0, urx = 0, ury = 0;
};

/// Answers for the boxes that a reader left pending (see box_edge), with the key it gave the
/// character. Set by that reader; reset_model clears it.
extern char_box (*pending_box)(int key);

/// One edge of a character's box, read and written as an int. A reader may leave a box
/// pending under a key (a font file does: reading every glyph's outline costs more than the
/// rest of a conversion, and most glyphs of a large font reach no output); the first read of
/// an edge then asks pending_box for it. A copy of a pending edge is pending on the same key.
template <int Edge>
class box_edge {
    static_assert(Edge >= 0 && Edge < 4, "llx, lly, urx, ury");

  public:
    box_edge(int value = -1) : value_(value) {}  // implicit, as an int is
    box_edge &operator=(int value) {
        value_ = value;
        key_ = -1;
        return *this;
    }
    operator int() const {
        if (key_ >= 0) {
            char_box box = pending_box(key_);
            const int edges[4] = {box.llx, box.lly, box.urx, box.ury};
            value_ = edges[Edge];
            key_ = -1;
        }
        return value_;
    }
    void leave_pending(int key) { key_ = key; }

  private:
    mutable int value_;
    mutable int key_ = -1;  ///< none: value_ holds the edge
};

/// One character of the AFM file (or the boundary pseudo-character "||"). Lists marked
/// "newest first" receive new elements at the front; iterate them from begin() for list order.
struct adobe_char {
    int adobe_code = -1;  ///< code in the raw font, -1 or 0..255 only
    int tex_code = -1;    ///< first output code in the virtual font
    int width = -1;
    std::string name;  ///< set through name_char(), which keeps the name index right
    box_edge<0> llx = -1;
    box_edge<1> lly = -1;
    box_edge<2> urx = -1;
    box_edge<3> ury = -1;
    // Lists, not deques: an empty deque allocates about 600 bytes, and most characters of a
    // large font have no ligatures and no kern aliases.
    std::list<lig_entry> ligs;  ///< newest first
    kern_list kerns;
    std::list<kern_alias> kern_like;                                           ///< newest first
    std::vector<pcc_entry> parts;                                              ///< file order
    int width_index = 0, height_index = 0, depth_index = 0, italic_index = 0;  ///< TFM tables
};

/// All characters in list order: newest first until assign_codes reverses the list with
/// reverse_char_list(). The records themselves never move, so pointers to them stay valid.
extern std::deque<adobe_char *> char_list;
/// Raw-font code to character, none where empty.
extern std::array<adobe_char *, 256> adobe_by_code;

/// A new character with the initial values, put at the front of `char_list`.
adobe_char *new_char();
/// Gives the newest character (the one at the front of `char_list`) its name; names are looked
/// up through an index, which this keeps in step.
void name_char(adobe_char &character, std::string name);
/// The first character in `char_list` order with exactly this name, or nullptr. Answered from
/// the name index in constant time.
adobe_char *lookup_char(std::string_view name);
/// Reverses `char_list` and refreshes the name index, so that lookup_char then finds the
/// first-created of equally named characters. assign_codes must use this (not std::reverse).
void reverse_char_list();
/// Rebuilds the name index from `char_list`; needed only after reordering the list by hand.
void rebuild_char_index();

// ---- font values ------------------------------------------------------------------------------

extern std::string font_name;      ///< "Unknown" until FontName
extern std::string coding_scheme;  ///< "Unspecified" until EncodingScheme or -p
extern int x_height;               ///< 400 until XHeight; never scaled
extern float italic_angle;         ///< degrees
extern bool fixed_pitch;
extern int font_space;  ///< interword space, set by the driver after reading the AFM

// ---- encodings and LIGKERN --------------------------------------------------------------------

/// An encoding: its name (the first token without "/") and 256 glyph names ("" when none).
struct encoding_vector {
    std::string name;
    std::array<std::string, 256> names;
};

/// The PostScript vector (none without -p/-T) and the output vector (always set by
/// read_encodings, the built-in "TeX text" without -t/-T).
extern std::optional<encoding_vector> ps_vector;
extern encoding_vector out_vector;
/// The glyphs that the features of -f draw with another glyph: a glyph's name and the name of
/// the glyph that draws it, only glyphs that change. Set by the font-file reader.
extern std::vector<std::pair<std::string, std::string>> glyph_substitutions;
/// The LIGKERN boundary character, -1 when none was assigned.
extern int boundary_char;

/// Ligature operations by index: the LIGKERN operator (the VPL keyword is lig_op_keywords).
inline constexpr std::array<const char *, 8> lig_op_symbols = {"=:",   "|=:",  "|=:>",  "=:|",
                                                               "=:|>", "|=:|", "|=:|>", "|=:|>>"};

// ---- output codes, small caps, TFM ------------------------------------------------------------

/// Output code to character, none where empty.
extern std::array<adobe_char *, 256> tex_by_code;
/// The next output code of a character placed at several codes, -1 at the end of a chain.
extern std::array<int, 256> next_code;
extern std::array<adobe_char *, 256> smallcap_upper;
extern std::array<adobe_char *, 256> smallcap_lower;
/// The TFM word buffer, 10000 zeroed words after the driver's start.
extern std::vector<uint32_t> tfm_words;
/// slant - efactor * tan(italic_angle), computed by build_tfm and repeated in the VPL file.
extern double slant_value;

/// LIGKERN comments: on while the PostScript encoding is read: its comments are never looked at.
extern bool ignore_ligkern;
/// Cleared when an encoding file is read, set by every LIGKERN comment.
extern bool ligkern_seen;

/// Back to the state before any argument was read (tests run many conversions per process).
void reset_model();

// ---- operations -------------------------------------------------------------------------------

/// round(x * efactor + y * slant), halves away from zero. A result outside 32 bits is fatal
/// ("! transformed value out of range"), so callers get a valid int or no return. Differences
/// of results (urx - width, -lly, sums of moves) can still exceed 32 bits: compute them wider.
int transform(int x, int y);

/// Reads the whole AFM file, then closes it.
void read_afm(std::FILE *stream);
/// Reads the PostScript encoding (re-encoding the raw font) and the output encoding.
void read_encodings();

// Steps of the writers' side.
void build_tfm();
void write_tfm();
void assign_codes();
void make_smallcaps();
void write_vpl();

}  // namespace metrix
