// Where a table's rows lie in its file, so that they can be asked of the disk before they are
// read.
//
// A table's rows sit in the leaf pages of its tree, and a file that grew several tables at once
// holds their pages interleaved: a table of 40 MB may lie spread over 400. Read cold, its scan
// then waits for the disk page after page, and the kernel's read-ahead, which reads on from
// where the last read ended, brings in mostly the other tables' pages. The interior pages of
// the table's tree name its leaves in rowid order, each with the highest rowid under it: a few
// pages read once give every leaf, and the leaves of a range of rowids can then be asked for
// ahead of the readers, as Oracle reads a segment's blocks many at a time.
//
// Only ever a hint: the pages are read from the file as it stands, which may be older than what
// a reader sees through the write-ahead log. A page that is not what it should be ends the
// walk, and what was found is still only advice to the kernel.
#ifndef TW_PLATFORM_ORALITE_LITE_LEAF_PAGES_H
#define TW_PLATFORM_ORALITE_LITE_LEAF_PAGES_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A descriptor of the file at `path` to read it ahead with, or -1. It is never closed: closing
// any descriptor of a file lets go of every POSIX lock the process holds on it, SQLite's own
// included (a connection keeps one on its file while it is open), after which another process
// could change the file under this one's readers. One is kept a file for the life of the
// process, and no more than a few dozen files get one: past them, nothing is read ahead.
int lite_hint_fd(const std::string& path);

struct lite_leaf {
    uint32_t page = 0;       // counted from 1, as the file counts them
    int64_t last_rowid = 0;  // every rowid of the leaf is at most this
};

// The page size the open file `fd` records in its header, or 0 when it records none.
uint32_t lite_page_size(int fd);

// The leaves of the table tree whose root is page `root` of the open file `fd`, whose pages are
// `page_size` bytes, in rowid order; empty when the tree cannot be walked (no such page, not a
// table's tree, a page that is not what its parent says, a tree of more interior pages than a
// terabyte's). A root that is itself a leaf gives that one leaf.
std::vector<lite_leaf> lite_read_leaves(int fd, uint32_t page_size, uint32_t root);

// Asks the kernel to read, in the background, every leaf of the tree whose root is page `root`,
// a table's or an index's, in order, until `stop` is set; gives the number of pages asked for.
// What a count of a whole table walks, its smallest tree, so that its pages come as fast as the
// disk gives them instead of one after another.
size_t lite_advise_tree(int fd, uint32_t page_size, uint32_t root, const std::atomic<bool>& stop);

// Asks the kernel to read, in the background, the leaves among `leaves` that hold rowids from
// `low` to `high`; consecutive pages are asked for together. Gives the number of pages asked
// for.
size_t lite_advise_leaves(int fd, uint32_t page_size, const std::vector<lite_leaf>& leaves,
                          int64_t low, int64_t high);

#endif
