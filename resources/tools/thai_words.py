#!/usr/bin/python3
"""Writes the Thai word list the launcher breaks lines with.

    thai_words.py --dictionary /usr/share/libthai/thbrk.tri --out thai_words.inc

Thai is written without spaces between words, so a line can only end at a
word's edge if the program knows the words. The list is libthai's own
dictionary (Debian's libthai-data), read through libdatrie (libdatrie1) at
build time; the launcher itself carries the list and needs neither library.

The output is a C++ fragment holding one string literal: the words in code
point order, each written as a byte with its length and then one byte per
letter, the letter's offset from U+0E00 (Thai letters, vowels and marks lie
in U+0E01..U+0E7F). Words with any character outside that block are left out.
"""
import argparse
import ctypes
import ctypes.util
import os
import sys

THAI_FIRST = 0x0E01
THAI_LAST = 0x0E7F
MAX_LENGTH = 255


def load_datrie():
    name = ctypes.util.find_library("datrie") or "libdatrie.so.1"
    try:
        lib = ctypes.CDLL(name)
    except OSError as error:
        sys.exit("thai_words.py: cannot load libdatrie (install libdatrie1): %s" % error)
    lib.trie_new_from_file.restype = ctypes.c_void_p
    lib.trie_new_from_file.argtypes = [ctypes.c_char_p]
    lib.trie_free.argtypes = [ctypes.c_void_p]
    lib.trie_enumerate.restype = ctypes.c_int
    return lib


def read_words(path):
    lib = load_datrie()
    trie = lib.trie_new_from_file(os.fsencode(path))
    if not trie:
        sys.exit("thai_words.py: cannot read the dictionary %s (install libthai-data)" % path)
    words = []
    # Bool (*)(const AlphaChar *key, TrieData data, void *user): AlphaChar is
    # a 32-bit code point, the key ends with 0.
    callback_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_uint32),
                                     ctypes.c_int32, ctypes.c_void_p)

    def take(key, _data, _user):
        letters = []
        i = 0
        while key[i] != 0:
            letters.append(key[i])
            i += 1
        words.append(letters)
        return 1

    callback = callback_type(take)
    lib.trie_enumerate.argtypes = [ctypes.c_void_p, callback_type, ctypes.c_void_p]
    ok = lib.trie_enumerate(trie, callback, None)
    lib.trie_free(trie)
    if not ok:
        sys.exit("thai_words.py: the dictionary %s could not be read whole" % path)
    return words


def encode(words):
    kept = sorted({tuple(w) for w in words
                   if 0 < len(w) <= MAX_LENGTH and all(THAI_FIRST <= c <= THAI_LAST for c in w)})
    data = bytearray()
    for word in kept:
        data.append(len(word))
        data.extend(c - 0x0E00 for c in word)
    return kept, bytes(data)


def write(out, count, data):
    lines = ["// Made by resources/tools/thai_words.py from libthai's dictionary: %d words." % count,
             "// Each word: a byte with its length, then its letters as offsets from U+0E00."]
    row = ""
    for byte in data:
        # Octal escapes of three digits: no following character can extend them.
        row += "\\%03o" % byte
        if len(row) >= 96:
            lines.append('"%s"' % row)
            row = ""
    if row:
        lines.append('"%s"' % row)
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dictionary", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    words = read_words(args.dictionary)
    kept, data = encode(words)
    if len(kept) < 1000:
        sys.exit("thai_words.py: only %d Thai words in %s" % (len(kept), args.dictionary))
    write(args.out, len(kept), data)


if __name__ == "__main__":
    main()
