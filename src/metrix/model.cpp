// The converter's process-global state and the name index over char_list.
#include "metrix/model.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <ostream>

#include "metrix/messages.h"
#include "platform/lasting_memory.h"

namespace metrix {

conversion_options options;
std::deque<adobe_char *> char_list;
std::array<adobe_char *, 256> adobe_by_code{};
std::string font_name = "Unknown";
std::string coding_scheme = "Unspecified";
int x_height = 400;
float italic_angle = 0.0f;
bool fixed_pitch = false;
int font_space = 0;
std::optional<encoding_vector> ps_vector;
encoding_vector out_vector;
std::vector<std::pair<std::string, std::string>> glyph_substitutions;
int boundary_char = -1;
bool ignore_ligkern = false;
bool ligkern_seen = false;
std::array<adobe_char *, 256> tex_by_code{};
std::array<int, 256> next_code{};
std::array<adobe_char *, 256> smallcap_upper{};
std::array<adobe_char *, 256> smallcap_lower{};
std::vector<uint32_t> tfm_words;
double slant_value = 0.0;
char_box (*pending_box)(int key) = nullptr;

namespace {

// Keeps an object to the end of the process without destroying it at exit: the converter
// frees nothing before it ends, and taking a large font apart costs more than converting it.
template <class T>
union never_destroyed {
    T value;
    never_destroyed() : value() {}
    ~never_destroyed() {}
};

/// As never_destroyed, but built at its first use: a run that reads no font (a help text, a
/// usage error) takes no lasting memory, whose first large page costs more than such a run.
template <class T>
class built_on_use {
  public:
    T &get() {
        if (!built_) {
            new (&storage_.value) T();
            built_ = true;
        }
        return storage_.value;
    }
    void drop() {
        if (built_) {
            storage_.value.~T();
            built_ = false;
        }
    }

  private:
    union slot {
        T value;
        slot() {}
        ~slot() {}
    } storage_;
    bool built_ = false;
};

std::uintptr_t round_up(std::uintptr_t n, std::uintptr_t to) {
    return (n + to - 1) / to * to;
}

// Bump allocation from lasting blocks. A block is mostly address space: its pages are backed
// only once touched, so a small conversion costs little memory.
class lasting_arena {
  public:
    void *allocate(size_t bytes, size_t alignment) {
        if (void *reused = reuse(bytes, alignment))
            return reused;
        std::uintptr_t at = round_up(next_, alignment);
        if (next_ == 0 || at > end_ || bytes > end_ - at) {
            refill(bytes + alignment);
            at = round_up(next_, alignment);
        }
        next_ = at + bytes;
        if (!large_pages_ && next_ - begin_ > small_pages_part)
            ask_large_pages(at);
        return reinterpret_cast<void *>(at);
    }

    // Starts again at the first block, keeping it, once nothing lives in lasting memory any
    // more: a process that runs many conversions then reuses the pages it touched. Later
    // blocks, which only a conversion larger than the first one needed, are not reused.
    void rewind() {
        next_ = begin_ = first_;
        end_ = first_end_;
        free_.fill(nullptr);
    }

    // Keeps a block given back for a later request of its size: a growing array leaves one
    // behind each time it grows, and the next array to grow wants just that size.
    void release(void *block, size_t bytes) {
        int k = size_class(bytes);
        if (k < 0)
            return;
        std::memcpy(block, &free_[k], sizeof free_[k]);
        free_[k] = block;
    }

  private:
    static constexpr size_t block_size = size_t{64} << 20;
    // The first touch of a large page clears all of it: a conversion that fills less than
    // one (a font file's, most AFM files') keeps small pages, a large one (an AFM file of
    // megabytes, read into lasting memory first) has large pages from the allocation that
    // passes this mark on.
    static constexpr size_t small_pages_part = trove::platform::lasting_block_alignment;

    // The powers of two from 16 bytes, which growing arrays ask for; -1 for other sizes.
    static int size_class(size_t bytes) {
        return bytes >= 16 && std::has_single_bit(bytes) ? std::countr_zero(bytes) : -1;
    }
    // A block given back of this size, for the alignment every block has.
    void *reuse(size_t bytes, size_t alignment) {
        int k = size_class(bytes);
        if (k < 0 || alignment > alignof(void *) || free_[k] == nullptr)
            return nullptr;
        void *block = free_[k];
        std::memcpy(&free_[k], block, sizeof free_[k]);
        return block;
    }

    void refill(size_t need) {
        // A large block first; where the address space is limited, just what is needed.
        for (size_t size : {std::max(block_size, need), need}) {
            if (void *block = trove::platform::map_lasting_block(size)) {
                next_ = begin_ = reinterpret_cast<std::uintptr_t>(block);
                end_ = next_ + round_up(size, trove::platform::lasting_block_alignment);
                if (first_ == 0) {
                    first_ = next_;
                    first_end_ = end_;
                }
                if (large_pages_)
                    trove::platform::advise_large_pages(block, end_ - begin_);
                return;
            }
        }
        conv_error("! out of memory");
    }

    // Large pages from the one that `at` lies in to the block's end (the pages before stay
    // as they were touched), and for every later block.
    void ask_large_pages(std::uintptr_t at) {
        large_pages_ = true;
        constexpr std::uintptr_t page = trove::platform::lasting_block_alignment;
        std::uintptr_t from = at / page * page;
        trove::platform::advise_large_pages(reinterpret_cast<void *>(from), end_ - from);
    }

    std::uintptr_t begin_ = 0;  // of the block in use
    std::uintptr_t next_ = 0;
    std::uintptr_t end_ = 0;
    std::uintptr_t first_ = 0;
    std::uintptr_t first_end_ = 0;
    bool large_pages_ = false;
    std::array<void *, 64> free_{};  // by size class, linked through their first bytes
};

// Constant-initialised, so that it serves allocations made while other globals are built.
constinit lasting_arena lasting_memory;

// Records live here so that reordering char_list never moves them.
built_on_use<std::deque<adobe_char, lasting_allocator<adobe_char>>> char_store;

// FNV-1a: glyph names are short, and a byte-wise hash of them costs a few multiplications.
uint64_t name_hash(std::string_view name) {
    uint64_t h = 14695981039346656037ull;
    for (char c : name)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// The texts of all glyph_name values, each preceded by its size and followed by a zero byte.
// Texts are appended, not shared: finding an equal text would cost a random memory access per
// kern pair, more than the copy.
const char *store_name(std::string_view text) {
    constexpr size_t header_size = sizeof(uint32_t);
    char *at = static_cast<char *>(lasting_allocate(header_size + text.size() + 1, 1));
    uint32_t size = static_cast<uint32_t>(text.size());
    std::memcpy(at, &size, sizeof size);
    if (!text.empty())  // an empty view may have no data at all
        std::memcpy(at + header_size, text.data(), text.size());
    at[header_size + text.size()] = '\0';
    return at + header_size;
}

struct name_slot {
    uint64_t hash = 0;
    adobe_char *character = nullptr;  ///< none: an empty slot
};

// Glyph names are short: comparing them in place costs less than a call.
bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Name to the first character of that name in char_list order: open addressing over the
// records themselves, which hold the names, so that building it copies no name.
class name_index {
  public:
    adobe_char *find(std::string_view name) {
        // Kern pairs come grouped by their left character: most lookups repeat the last one.
        if (last_ != nullptr && same_text(last_->name, name))
            return last_;
        const slot &s = slots_.empty() ? empty_slot : slots_[position(name, name_hash(name))];
        if (s.character != nullptr)
            last_ = s.character;
        return s.character;
    }
    // Makes `c` the answer for its name; with `replace` off only where there is none yet.
    void insert(adobe_char *c, bool replace) {
        last_ = nullptr;
        if (4 * (used_ + 1) > 3 * slots_.size())
            grow();
        uint64_t hash = name_hash(c->name);
        slot &s = slots_[position(c->name, hash)];
        if (s.character == nullptr) {
            s = slot{hash, c};
            ++used_;
        } else {
            shared_names_ = true;
            if (replace)
                s.character = c;
        }
        if (c->name.empty())
            shared_names_ = true;  // a rebuild leaves empty names out
    }
    void clear() {
        slots_.clear();
        used_ = 0;
        last_ = nullptr;
        shared_names_ = false;
    }
    /// Whether a name was given to more than one character (or was empty): only then does the
    /// order of char_list decide what a lookup finds.
    bool shared_names() const { return shared_names_; }

  private:
    using slot = name_slot;
    static constexpr slot empty_slot{};

    // The slot holding `name`, or the empty slot where it would go.
    size_t position(std::string_view name, uint64_t hash) const {
        size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const slot &s = slots_[i];
            if (s.character == nullptr || (s.hash == hash && s.character->name == name))
                return i;
        }
    }

  public:
    /// Room for `count` names without a growth on the way.
    void reserve(size_t count) {
        size_t size = std::max<size_t>(64, slots_.size());
        while (3 * size < 4 * count && size < (size_t{1} << 30))
            size *= 2;
        if (size > slots_.size())
            grow(size);
    }

  private:
    void grow(size_t size = 0) {
        std::vector<slot, lasting_allocator<slot>> old(
            size != 0 ? size : std::max<size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        for (const slot &s : old) {
            if (s.character != nullptr)
                slots_[position(s.character->name, s.hash)] = s;
        }
    }

    std::vector<slot, lasting_allocator<slot>> slots_;  // a power of two, at most 3/4 full
    size_t used_ = 0;
    adobe_char *last_ = nullptr;
    bool shared_names_ = false;
};

never_destroyed<name_index> char_index;

using char_records = std::deque<adobe_char, lasting_allocator<adobe_char>>;

// The block of reserve_kern_pairs: [next, end) is still free.
struct kern_block {
    kern_entry *next = nullptr;
    kern_entry *end = nullptr;
};

kern_block kern_pairs;

// Takes the records and the index apart and gives their lasting memory, and that of every
// glyph name, back for the next conversion of the process.
void renew_lasting_memory() {
    kern_pairs = kern_block{};
    char_index.value.~name_index();
    char_store.drop();
    lasting_memory.rewind();
    new (&char_index.value) name_index();
}

}  // namespace

void *lasting_allocate(size_t bytes, size_t alignment) {
    return lasting_memory.allocate(bytes, alignment);
}

void lasting_release(void *block, size_t bytes) {
    lasting_memory.release(block, bytes);
}

namespace {

kern_entry *new_kerns(size_t count) {
    if (static_cast<size_t>(kern_pairs.end - kern_pairs.next) >= count) {
        kern_entry *at = kern_pairs.next;
        kern_pairs.next += count;
        return at;
    }
    return static_cast<kern_entry *>(
        lasting_allocate(count * sizeof(kern_entry), alignof(kern_entry)));
}

}  // namespace

void reserve_chars(size_t count) {
    // A count no file could hold is no guide.
    if (count <= (size_t{1} << 24))
        char_index.value.reserve(count);
}

void reserve_kern_pairs(size_t count) {
    if (count == 0 || count > (size_t{1} << 26))
        return;  // a count no file could hold is no guide
    kern_entry *block = static_cast<kern_entry *>(
        lasting_allocate(count * sizeof(kern_entry), alignof(kern_entry)));
    kern_pairs = kern_block{block, block + count};
}

void kern_list::grow() {
    // The list ends where the block's free part begins: it takes the next pairs in place, a
    // few at a time.
    if (data_ != nullptr && data_ + capacity_ == kern_pairs.next &&
        kern_pairs.next != kern_pairs.end) {
        const auto more =
            static_cast<uint32_t>(std::min<ptrdiff_t>(4, kern_pairs.end - kern_pairs.next));
        kern_pairs.next += more;
        capacity_ += more;
        return;
    }
    // Anywhere else, room for twice as many (eight at first: a character with kerns usually
    // has several), the pairs copied over.
    const uint32_t capacity =
        capacity_ == 0 ? (kern_pairs.next != kern_pairs.end ? 1 : 8) : 2 * capacity_;
    kern_entry *data = new_kerns(capacity);
    std::copy(data_, data_ + size_, data);
    data_ = data;
    capacity_ = capacity;
}

kern_list &kern_list::operator=(const kern_list &other) {
    if (this != &other) {
        data_ = other.size_ == 0 ? nullptr : new_kerns(other.size_);
        std::copy(other.data_, other.data_ + other.size_, data_);
        size_ = capacity_ = other.size_;
    }
    return *this;
}

glyph_name glyph_name::in_place(char *text, size_t size) {
    const auto stored_size = static_cast<uint32_t>(size);
    std::memcpy(text - sizeof stored_size, &stored_size, sizeof stored_size);
    text[size] = '\0';
    glyph_name name{unset{}};
    const char *stored = text;
    std::memcpy(name.text_, &stored, sizeof stored);
    return name;
}

glyph_name::glyph_name(std::string_view text) {
    const char *stored = store_name(text);
    std::memcpy(text_, &stored, sizeof stored);
}

std::ostream &operator<<(std::ostream &out, const glyph_name &name) {
    return out << name.view();
}

adobe_char *new_char() {
    adobe_char *c = &char_store.get().emplace_back();
    char_list.push_front(c);
    return c;
}

void name_char(adobe_char &character, std::string name) {
    character.name = std::move(name);
    // The newest character stands first in the list, so it shadows older namesakes.
    char_index.value.insert(&character, true);
}

adobe_char *lookup_char(std::string_view name) {
    return char_index.value.find(name);
}

void rebuild_char_index() {
    char_index.value.clear();
    for (adobe_char *c : char_list) {
        if (!c->name.empty())
            char_index.value.insert(c, false);
    }
}

void reverse_char_list() {
    std::reverse(char_list.begin(), char_list.end());
    // Where every name is a character's own, the index stays as it is.
    if (char_index.value.shared_names())
        rebuild_char_index();
}

void reset_model() {
    options = conversion_options{};
    char_list.clear();
    renew_lasting_memory();
    adobe_by_code.fill(nullptr);
    font_name = "Unknown";
    coding_scheme = "Unspecified";
    x_height = 400;
    italic_angle = 0.0f;
    fixed_pitch = false;
    font_space = 0;
    ps_vector.reset();
    out_vector = encoding_vector{};
    boundary_char = -1;
    glyph_substitutions.clear();
    tex_by_code.fill(nullptr);
    next_code.fill(-1);
    smallcap_upper.fill(nullptr);
    smallcap_lower.fill(nullptr);
    tfm_words.clear();
    slant_value = 0.0;
    pending_box = nullptr;
    reset_reader_state();
    ignore_ligkern = false;
    ligkern_seen = false;
}

}  // namespace metrix
