"""A writer of temporary files in the editor's layout of 4096-byte blocks (src/textstore/layout.h),
for the tests of the helpers that read it: a root block, a name block, index blocks and text
blocks, every number little-endian, the root and index blocks with their FNV-1a checksums.

    info = write_tree(path, text, "/home/user/notes.txt")

writes the text in text blocks of `fill` bytes (lines cross blocks wherever they fall), lists
them in index blocks of at most `fanout` entries, level upon level until one is left, and
returns where it put each block, so that a test can damage one afterwards.
"""

import random
import struct

BLOCK = 4096
ROOT_MAGIC = b"TMZTEXT2"
INDEX_MAGIC = b"TMZI"
INDEX_ENTRIES = 128
INDEX_HEADER = 16
ENTRY = 24

TEXT_NOT_WHOLE = 0x0001
LINES_END_IN_LF = 0x0002
TEXT_UNCHANGED = 0x0004


def fnv1a64(data):
    h = 0xcbf29ce484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def root_block(marks, top, depth, size, feeds, serial=1, block_size=BLOCK):
    head = ROOT_MAGIC + struct.pack("<IIQII", block_size, marks, top, depth, 0)
    head += struct.pack("<QQQ", size, feeds, serial)
    head += struct.pack("<Q", fnv1a64(head))
    return head.ljust(BLOCK, b"\0")


def index_block(level, entries):
    """entries: (block, bytes, feeds) tuples."""
    body = b"".join(struct.pack("<QQQ", *entry) for entry in entries)
    return (INDEX_MAGIC + struct.pack("<HHQ", level, len(entries), fnv1a64(body)) + body).ljust(
        BLOCK, b"\0")


def name_block(name, given_up=False):
    if given_up:
        return b"\0\x7f".ljust(BLOCK, b"\0")
    raw = name.encode() if isinstance(name, str) else name
    return raw.ljust(BLOCK, b"\0")


class Tree:
    """Where write_tree put things: the root's fields, and per block number what it holds."""

    def __init__(self):
        self.text_blocks = []   # (number, bytes, feeds) in text order
        self.index_blocks = {}  # number -> (level, entries)
        self.top = 0
        self.depth = 0


def write_tree(path, text, name, marks=0, fanout=INDEX_ENTRIES, fill=BLOCK, rng=None,
               stale=(), given_up=False, serial=1, unended=False):
    """Writes text (bytes, every line ended by a line feed) as a temporary file at path.
    fill is the bytes per text block, or a function of the block's number in text order
    giving them; rng shuffles where the blocks lie in the file; stale lists contents of
    blocks no index leads to (blocks of older texts); unended lets the text's last line go
    without its line feed (which the editor never writes)."""
    assert 1 <= fanout <= INDEX_ENTRIES
    assert unended or not text or text.endswith(b"\n")
    pieces = []
    at = 0
    while at < len(text):
        size = fill(len(pieces)) if callable(fill) else fill
        assert 1 <= size <= BLOCK
        pieces.append(text[at:at + size])
        at += size
    # How many index blocks each level needs, bottom up.
    levels = []
    count = len(pieces)
    while count > 0 and (not levels or count > 1):
        count = (count + fanout - 1) // fanout
        levels.append(count)
    total = len(pieces) + sum(levels) + len(stale)
    numbers = list(range(2, 2 + total))
    if rng:
        rng.shuffle(numbers)
    # Index blocks and stale blocks first, text blocks last: the file ends in a text block
    # (unless shuffled), which a test may cut short.
    index_numbers = numbers[:sum(levels)]
    stale_numbers = numbers[sum(levels):sum(levels) + len(stale)]
    text_numbers = numbers[sum(levels) + len(stale):]
    tree = Tree()
    blocks = {}
    entries = []
    for number, piece in zip(text_numbers, pieces):
        blocks[number] = piece.ljust(BLOCK, b"\0")
        entries.append((number, len(piece), piece.count(b"\n")))
    tree.text_blocks = list(entries)
    for number, content in zip(stale_numbers, stale):
        blocks[number] = content.ljust(BLOCK, b"\0")
    taken = 0
    for level, count in enumerate(levels, 1):
        above = []
        for k in range(count):
            group = entries[k * fanout:(k + 1) * fanout]
            number = index_numbers[taken]
            taken += 1
            blocks[number] = index_block(level, group)
            tree.index_blocks[number] = (level, group)
            above.append((number, sum(e[1] for e in group), sum(e[2] for e in group)))
        entries = above
    if entries:
        tree.top, tree.depth = entries[0][0], len(levels)
    with open(path, "wb") as f:
        f.write(root_block(marks, tree.top, tree.depth, len(text), text.count(b"\n"), serial))
        f.write(name_block(name, given_up))
        for number in sorted(blocks):
            f.seek(number * BLOCK)
            f.write(blocks[number])
    return tree


def put_block(path, number, data):
    with open(path, "r+b") as f:
        f.seek(number * BLOCK)
        f.write(data)


def rewrite_root(path, tree, marks=0, size=None, feeds=None, depth=None, top=None):
    """Writes a root block of sound checksum with the given fields (those not given as the
    tree has them)."""
    text_size = sum(b[1] for b in tree.text_blocks)
    text_feeds = sum(b[2] for b in tree.text_blocks)
    put_block(path, 0, root_block(marks, tree.top if top is None else top,
                                  tree.depth if depth is None else depth,
                                  text_size if size is None else size,
                                  text_feeds if feeds is None else feeds))
