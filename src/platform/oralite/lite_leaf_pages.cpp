#include "lite_leaf_pages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <mutex>

namespace {

// The file's layout, as SQLite documents its format: page 1 begins with the file's own
// 100-byte header; a b-tree page begins with its type, its count of cells at byte 3 and, on an
// interior page, the page of its right-most child at byte 8; the two-byte offsets of its cells
// follow the header. A table's interior cell is its left child's page and the highest rowid
// under that child, as a varint.
constexpr size_t k_file_header = 100;
constexpr unsigned char k_interior_index = 0x02;
constexpr unsigned char k_interior_table = 0x05;
constexpr unsigned char k_leaf_index = 0x0A;
constexpr unsigned char k_leaf_table = 0x0D;
constexpr size_t k_interior_header = 12;
// Where the file's header keeps its page size: two bytes, 1 standing for 65536.
constexpr off_t k_page_size_at = 16;
// The interior pages a walk reads at most: a table of some terabytes has fewer.
constexpr size_t k_most_interior = 1 << 16;
// No SQLite tree is anywhere near this deep; a deeper walk is going round in circles.
constexpr int k_most_levels = 24;

uint32_t be16(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

uint32_t be32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// A varint of up to nine bytes at `p`, none of them at or past `end`.
bool varint(const unsigned char* p, const unsigned char* end, uint64_t& out) {
    uint64_t v = 0;
    for (int i = 0; i < 9; ++i) {
        if (p + i >= end) return false;
        if (i == 8) {
            out = v << 8 | p[i];
            return true;
        }
        v = v << 7 | (p[i] & 0x7F);
        if ((p[i] & 0x80) == 0) {
            out = v;
            return true;
        }
    }
    return false;
}

class tree_walk {
public:
    // A walk of a table's tree, whose interior cells give the rowids under each child, or of
    // an index's, whose children alone are read.
    tree_walk(int fd, uint32_t page_size, uint32_t pages, bool table)
        : fd_(fd),
          size_(page_size),
          pages_(pages),
          interior_(table ? k_interior_table : k_interior_index),
          leaf_(table ? k_leaf_table : k_leaf_index),
          page_(page_size) {}

    // The type of page `n`, read into page_; 0 when it cannot be read.
    unsigned char read(uint32_t n) {
        if (n == 0 || n > pages_) return 0;
        const off_t at = static_cast<off_t>(n - 1) * static_cast<off_t>(size_);
        size_t done = 0;
        while (done < size_) {
            const ssize_t got =
                ::pread(fd_, page_.data() + done, size_ - done, at + static_cast<off_t>(done));
            if (got <= 0) return 0;
            done += static_cast<size_t>(got);
        }
        return page_[header(n)];
    }

    // The levels below `root` down to its leaves, reading the left-most path: every leaf of a
    // b-tree is as deep as every other. -1 when the path is not one of the walk's kind of tree.
    int levels(uint32_t root) {
        uint32_t n = root;
        for (int level = 0; level < k_most_levels; ++level) {
            const unsigned char type = read(n);
            if (type == leaf_) return level;
            if (type != interior_) return -1;
            std::vector<child> children;
            if (!parse(n, std::numeric_limits<int64_t>::max(), children)) return -1;
            n = children.front().page;
        }
        return -1;
    }

    // Appends the leaves under interior page `n`, `below` levels above them, whose rowids are
    // at most `upper`.
    bool collect(uint32_t n, int below, int64_t upper, std::vector<lite_leaf>& out) {
        if (++read_ > k_most_interior || read(n) != interior_) return false;
        std::vector<child> children;
        if (!parse(n, upper, children)) return false;
        for (const child& c : children) {
            if (below == 1) {
                out.push_back(lite_leaf{c.page, c.upper});
            } else if (!collect(c.page, below - 1, c.upper, out)) {
                return false;
            }
        }
        return true;
    }

private:
    struct child {
        uint32_t page;
        int64_t upper;
    };

    size_t header(uint32_t n) const { return n == 1 ? k_file_header : 0; }

    // The children of the interior page in page_ (page `n`), in order, each with the highest
    // rowid it may hold; the right-most one holds up to `upper`.
    bool parse(uint32_t n, int64_t upper, std::vector<child>& out) const {
        const size_t h = header(n);
        const unsigned char* p = page_.data();
        const unsigned char* end = p + size_;
        const uint32_t cells = be16(p + h + 3);
        if (h + k_interior_header + 2 * static_cast<size_t>(cells) > size_) return false;
        out.reserve(cells + 1);
        int64_t last = std::numeric_limits<int64_t>::min();
        for (uint32_t i = 0; i < cells; ++i) {
            const size_t at = be16(p + h + k_interior_header + 2 * i);
            if (at + 4 >= size_) return false;
            if (interior_ == k_interior_index) {
                out.push_back(child{be32(p + at), upper});
                continue;
            }
            uint64_t key = 0;
            if (!varint(p + at + 4, end, key)) return false;
            const auto rowid = static_cast<int64_t>(key);
            // Keys rise from cell to cell and stay within the parent's bound.
            if (rowid < last || rowid > upper) return false;
            last = rowid;
            out.push_back(child{be32(p + at), rowid});
        }
        out.push_back(child{be32(p + h + 8), upper});
        for (const child& c : out) {
            if (c.page == 0 || c.page > pages_) return false;
        }
        return true;
    }

    int fd_;
    size_t size_;
    uint32_t pages_;
    unsigned char interior_;
    unsigned char leaf_;
    size_t read_ = 0;
    std::vector<unsigned char> page_;
};

// The leaves of the tree at `root`, of a table's or an index's kind, in order.
std::vector<lite_leaf> read_leaves(int fd, uint32_t page_size, uint32_t root, bool table) {
    struct stat st {};
    if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0 ||
        ::fstat(fd, &st) != 0) {
        return {};
    }
    const auto pages = static_cast<uint64_t>(st.st_size) / page_size;
    tree_walk walk(fd, page_size, static_cast<uint32_t>(std::min<uint64_t>(pages, UINT32_MAX)),
                   table);
    const int levels = walk.levels(root);
    if (levels < 0) return {};
    std::vector<lite_leaf> leaves;
    if (levels == 0) {
        leaves.push_back(lite_leaf{root, std::numeric_limits<int64_t>::max()});
        return leaves;
    }
    if (!walk.collect(root, levels, std::numeric_limits<int64_t>::max(), leaves)) return {};
    return leaves;
}

// Asks for the pages of leaves [from, to), consecutive pages together; gives how many.
template <class It>
size_t advise(int fd, uint32_t page_size, It from, It to) {
    size_t asked = 0;
    uint32_t first = 0, count = 0;
    const auto flush = [&] {
        if (count == 0) return;
        ::posix_fadvise(fd, static_cast<off_t>(first - 1) * page_size,
                        static_cast<off_t>(count) * page_size, POSIX_FADV_WILLNEED);
        asked += count;
        count = 0;
    };
    for (; from != to; ++from) {
        if (count > 0 && from->page == first + count) {
            ++count;
        } else {
            flush();
            first = from->page;
            count = 1;
        }
    }
    flush();
    return asked;
}

}  // namespace

int lite_hint_fd(const std::string& path) {
    constexpr size_t k_most_files = 64;
    struct kept {
        dev_t dev;
        ino_t ino;
        int fd;
    };
    static std::mutex mutex;
    static std::vector<kept> files;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    const std::lock_guard lock(mutex);
    for (const kept& k : files) {
        if (k.dev == st.st_dev && k.ino == st.st_ino) return k.fd;
    }
    if (files.size() >= k_most_files) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    // Kept even when the path now names another file: it may not be closed either way.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) opened = st;
    files.push_back(kept{opened.st_dev, opened.st_ino, fd});
    return fd;
}

uint32_t lite_page_size(int fd) {
    unsigned char bytes[2] = {};
    if (::pread(fd, bytes, sizeof bytes, k_page_size_at) != static_cast<ssize_t>(sizeof bytes))
        return 0;
    const uint32_t size = be16(bytes);
    return size == 1 ? 65536 : size;
}

std::vector<lite_leaf> lite_read_leaves(int fd, uint32_t page_size, uint32_t root) {
    return read_leaves(fd, page_size, root, true);
}

size_t lite_advise_tree(int fd, uint32_t page_size, uint32_t root, const std::atomic<bool>& stop) {
    std::vector<lite_leaf> leaves = read_leaves(fd, page_size, root, false);
    if (leaves.empty()) leaves = read_leaves(fd, page_size, root, true);
    // In pieces, so that a statement done before its pages are all asked for stops the asking.
    constexpr size_t k_piece = 64;
    size_t asked = 0;
    for (size_t at = 0; at < leaves.size() && !stop.load(std::memory_order_relaxed);
         at += k_piece) {
        const auto from = leaves.begin() + static_cast<std::ptrdiff_t>(at);
        const auto to =
            leaves.begin() + static_cast<std::ptrdiff_t>(std::min(leaves.size(), at + k_piece));
        asked += advise(fd, page_size, from, to);
    }
    return asked;
}

size_t lite_advise_leaves(int fd, uint32_t page_size, const std::vector<lite_leaf>& leaves,
                          int64_t low, int64_t high) {
    const auto by_last = [](const lite_leaf& l, int64_t v) { return l.last_rowid < v; };
    const auto from = std::lower_bound(leaves.begin(), leaves.end(), low, by_last);
    auto to = std::lower_bound(from, leaves.end(), high, by_last);
    // The leaf that holds `high` is the last one asked for.
    if (to != leaves.end()) ++to;
    return advise(fd, page_size, from, to);
}
